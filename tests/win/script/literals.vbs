' The main path with literal values: the script host passes them by value.
Option Explicit
On Error Resume Next
Dim fs, folder, o
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

' Step comes from step.vbs, which the test appends to each script.

' Wine's shell object counts the terminator into the expanded string.
WScript.Echo "ARCH " & Replace(CreateObject("WScript.Shell").ExpandEnvironmentStrings("%PROCESSOR_ARCHITECTURE%"), Chr(0), "")
Err.Clear

Set o = CreateObject("OvreltSchrittleiste.Schrittleiste")
Step "create"
WScript.Echo "TYPE " & TypeName(o)
o.HandOkErlaubt = True
Step "HandOkErlaubt"
o.BackColor = &HC0C0C0
Step "BackColor"
o.AktuelleMaschine = 2
Step "AktuelleMaschine"
o.start = True
Step "startTrue"
o.WerteLesen
Step "WerteLesen"
o.SchrittTextAnzeigen "Die Matrize wechseln und mit OK bestaetigen"
Step "SchrittTextAnzeigen"
o.KopfzeileGedrueckt = True
Step "KopfzeileGedrueckt"
o.start = False
Step "startFalse"
Set o = Nothing
Step "release"
WScript.Echo "END"
WScript.Quit 17
