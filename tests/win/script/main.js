// The main path from JScript, which passes every value by value (numbers as VT_I4).
var fs = new ActiveXObject("Scripting.FileSystemObject");
var folder = WScript.Arguments(0);

function step(name, e) {
  var size = 0;
  if (fs.FileExists(folder + "\\record.txt")) size = fs.GetFile(folder + "\\record.txt").Size;
  WScript.Echo("STEP " + name + " " + (e ? e.number : 0) + " " + size);
  if (e) WScript.Echo("ERR " + name + " " + e.description);
}

function run(name, f) {
  try {
    f();
  } catch (e) {
    step(name, e);
    return;
  }
  step(name, null);
}

var o = null;
run("create", function () { o = new ActiveXObject("OvreltSchrittleiste.Schrittleiste"); });
run("HandOkErlaubt", function () { o.HandOkErlaubt = true; });
run("BackColor", function () { o.BackColor = 0xC0C0C0; });
run("AktuelleMaschine", function () { o.AktuelleMaschine = 2; });
run("startTrue", function () { o.start = true; });
run("WerteLesen", function () { o.WerteLesen(); });
var text = "Die Matrize wechseln";
run("SchrittTextAnzeigen", function () { o.SchrittTextAnzeigen(text); });
WScript.Echo("VALUE text " + typeof text + " [" + text + "]");
run("KopfzeileGedrueckt", function () { o.KopfzeileGedrueckt = true; });
run("WerteLesenOne", function () { o.WerteLesen(1); });
run("AktuelleMaschineText", function () { o.AktuelleMaschine = "abc"; });
run("startFalse", function () { o.start = false; });
o = null;
CollectGarbage();
run("release", function () {});
WScript.Echo("END");
WScript.Quit(17);
