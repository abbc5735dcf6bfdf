' Host objects that fail: a failing read is reported through the error-report object and never reaches
' the script; a failing text look-up in KopfzeileGedrueckt does.
Option Explicit
On Error Resume Next
Dim fs, folder, o
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

Sub Step(name)
  Dim n, d, src, s
  n = Err.Number
  d = Err.Description
  src = Err.Source
  On Error Resume Next
  s = 0
  If fs.FileExists(folder & "\record.txt") Then s = fs.GetFile(folder & "\record.txt").Size
  WScript.Echo "STEP " & name & " " & n & " " & s
  If n <> 0 Then WScript.Echo "ERR " & name & " " & d & " | " & src
  Err.Clear
End Sub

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
