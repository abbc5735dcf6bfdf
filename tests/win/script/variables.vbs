' The main path with variables: the script host passes each as a reference to its VARIANT.
Option Explicit
On Error Resume Next
Dim fs, folder, o, b, c, c4, m, ms, t, n, f, s, a(1)
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

' Step comes from step.vbs, which the test appends to each script.

Sub Show(name, v)
  WScript.Echo "VALUE " & name & " " & TypeName(v) & " [" & v & "]"
End Sub

Set o = CreateObject("OvreltSchrittleiste.Schrittleiste.1")
Step "create"
b = True
o.HandOkErlaubt = b
Step "HandOkErlaubt"
Show "b", b
c = 255
o.BackColor = c
Step "BackColorInteger"
Show "c", c
c4 = &HC0C0C0
o.BackColor = c4
Step "BackColorLong"
Show "c4", c4
m = 2
o.AktuelleMaschine = m
Step "AktuelleMaschine"
Show "m", m
ms = "3"
o.AktuelleMaschine = ms
Step "AktuelleMaschineText"
Show "ms", ms
t = True
o.start = t
Step "startTrue"
Show "t", t
Call o.WerteLesen()
Step "WerteLesen"
s = "  Die Matrize wechseln  "
o.SchrittTextAnzeigen s
Step "SchrittTextAnzeigen"
Show "s", s
Call o.SchrittTextAnzeigen(s)
Step "SchrittTextAnzeigenCall"
Show "s", s
a(1) = True
o.KopfzeileGedrueckt = a(1)
Step "KopfzeileGedrueckt"
Show "a1", a(1)
n = -1
o.start = n
Step "startMinusOne"
Show "n", n
f = False
o.start = f
Step "startFalse"
Show "f", f
WScript.Echo "END"
WScript.Quit 17
