' The main path with literal values: the script host passes them by value.
Option Explicit
On Error Resume Next
Dim fs, folder, o
Set fs = CreateObject("Scripting.FileSystemObject")
folder = WScript.Arguments(0)

' One line per statement: its error number and how far record.txt had grown by then.
Sub Step(name)
  Dim n, d, s
  n = Err.Number
  d = Err.Description
  On Error Resume Next
  s = 0
  If fs.FileExists(folder & "\record.txt") Then s = fs.GetFile(folder & "\record.txt").Size
  WScript.Echo "STEP " & name & " " & n & " " & s
  If n <> 0 Then WScript.Echo "ERR " & name & " " & d
  Err.Clear
End Sub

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
