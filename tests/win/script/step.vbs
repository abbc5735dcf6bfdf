' The scripts' step helper, appended to each by script_test.sh: after each statement one line with its
' error number and how far record.txt had grown by then, and the error's description and source when it
' failed. Needs the globals fs and folder.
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
