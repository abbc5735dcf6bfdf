#!/bin/sh
# Loads a storyboard in headless Chromium and checks that every snapshot picture in it has loaded.
# usage: storyboard_in_browser.sh SIM SCENARIO
set -eu
sim=$1 scenario=$2
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "no chromium on PATH (set CHROMIUM to its path)"
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$sim" run "$scenario" --out "$out/run" >/dev/null
# A page beside the storyboard that frames it and reports on its images once everything has loaded.
cat >"$out/run/probe.html" <<'HTML'
<!DOCTYPE html><html><body><div id="result">pending</div>
<iframe id="board" src="index.html" style="width:1400px;height:800px"></iframe>
<script>
document.getElementById('board').addEventListener('load', function () {
  var images = this.contentDocument.images, loaded = 0, broken = [];
  for (var i = 0; i < images.length; i++) {
    if (images[i].complete && images[i].naturalWidth > 0) loaded++; else broken.push(images[i].getAttribute('src'));
  }
  document.getElementById('result').textContent =
      'images=' + images.length + ' loaded=' + loaded + ' broken=' + broken.join(',');
});
</script></body></html>
HTML
sandbox=""
[ "$(id -u)" = 0 ] && sandbox="--no-sandbox"
"$browser" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync $sandbox --user-data-dir="$out/profile" \
  --allow-file-access-from-files --virtual-time-budget=10000 --dump-dom "file://$out/run/probe.html" \
  >"$out/dom.html" 2>"$out/browser.log" || { cat "$out/browser.log"; exit 1; }
result=$(sed -n 's:.*<div id="result">\([^<]*\)</div>.*:\1:p' "$out/dom.html")
expected=$(ls "$out/run"/*.png | wc -l)
echo "$result (snapshots: $expected)"
case "$result" in
  "images=$expected loaded=$expected broken=") exit 0 ;;
  *) exit 1 ;;
esac
