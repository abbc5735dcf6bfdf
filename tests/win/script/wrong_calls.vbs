' Calls that do not fit the interface: each is an error of its own statement and the script goes on.
Option Explicit
On Error Resume Next
Dim fs, folder, o, v, x
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

' Step comes from step.vbs, which the test appends to each script.

Set o = CreateObject("OvreltSchrittleiste.Schrittleiste")
Step "create"
o.WerteLesen 1
Step "WerteLesenOne"
o.WerteLesen 1, 2
Step "WerteLesenTwo"
o.SchrittTextAnzeigen
Step "SchrittTextAnzeigenNone"
o.SchrittTextAnzeigen "a", "b"
Step "SchrittTextAnzeigenTwo"
v = "a"
o.SchrittTextAnzeigen v, v
Step "SchrittTextAnzeigenTwoVariables"
o.start(1) = True
Step "startIndexed"
o.KopfzeileGedrueckt(1, 2) = True
Step "KopfzeileIndexed"
x = o.start
Step "startRead"
o.WerteLesen = 1
Step "WerteLesenPut"
o.Unbekannt = 1
Step "unknown"
o.AktuelleMaschine = "abc"
Step "AktuelleMaschineText"
o.AktuelleMaschine = 70000
Step "AktuelleMaschineOverflow"
v = 70000
o.AktuelleMaschine = v
Step "AktuelleMaschineOverflowVariable"
v = "kein Wert"
o.start = v
Step "startTextVariable"
o.HandOkErlaubt = "ja"
Step "HandOkErlaubtText"
o.BackColor = Null
Step "BackColorNull"
v = Null
o.BackColor = v
Step "BackColorNullVariable"
o.BackColor = 1E+20
Step "BackColorHuge"
o.SchrittTextAnzeigen Array(1, 2)
Step "SchrittTextAnzeigenArray"
v = Array(1, 2)
o.SchrittTextAnzeigen v
Step "SchrittTextAnzeigenArrayVariable"
Set v = o
o.SchrittTextAnzeigen v
Step "SchrittTextAnzeigenObject"
o.WerteLesen
Step "stillWorks"
WScript.Echo "END"
WScript.Quit 17
