' Host objects that fail: a failing read is reported through the error-report object and never reaches
' the script; a failing text look-up in KopfzeileGedrueckt does.
Option Explicit
On Error Resume Next
Dim fs, folder, o
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

' Step comes from step.vbs, which the test appends to each script.

Set o = CreateObject("OvreltSchrittleiste.Schrittleiste")
Step "create"
o.WerteLesen
Step "WerteLesen"
o.KopfzeileGedrueckt = True
Step "KopfzeileGedrueckt"
o.SchrittTextAnzeigen "noch da"
Step "SchrittTextAnzeigen"
o.start = False
Step "startFalse"
o.WerteLesen
Step "WerteLesenAfterClose"
Set o = Nothing
Step "release"
WScript.Echo "END"
WScript.Quit 17
