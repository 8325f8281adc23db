#!/bin/sh
# A print job end to end: the image prints a page with text and a rectangle
# and a second page to the default printer, a CUPS PDF printer; the PDF must
# hold both pages, the text, and the rectangle where the image drew it. Then a
# styled field printed through the print dialog (confirmed unattended): every
# paragraph whole on pages of their own, the heading bold, larger and red.
# Sets CUPS up (packages, scheduler, printer) when it is missing; exits 77
# (skipped) with the reason when it cannot.
#   printing_test.sh RUNTIME_EXE IMAGE_DIR
set -u
runtime=$1
image=$2
dir=$(mktemp -d)
marker=$dir/started
trap 'rm -rf "$dir"' EXIT

skip() { echo "SKIP: $1"; exit 77; }
fail() { echo "FAIL: $1"; echo "--- result.txt"; cat "$dir/result.txt" 2>/dev/null; cat "$dir/messages.txt" 2>/dev/null; exit 1; }

# ---- CUPS with a PDF printer ----
missing=""
command -v cupsd >/dev/null 2>&1 || [ -x /usr/sbin/cupsd ] || missing="$missing cups"
[ -e /usr/lib/cups/backend/cups-pdf ] || missing="$missing cups-pdf"
dpkg -s libcups2:i386 >/dev/null 2>&1 || missing="$missing libcups2:i386"
[ -d /usr/share/fonts/truetype/liberation ] || missing="$missing fonts-liberation"
command -v pdftotext >/dev/null 2>&1 || missing="$missing poppler-utils"
if [ -n "$missing" ]; then
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || skip "missing$missing and cannot install as this user"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >"$dir/apt.log" 2>&1 ||
        { apt-get update >/dev/null 2>&1 &&
          DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >"$dir/apt.log" 2>&1; } ||
        skip "could not install$missing (see apt-get)"
fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    /usr/sbin/cupsd || skip "the CUPS scheduler does not start"
    for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
    lpstat -r 2>/dev/null | grep -q "is running" || skip "the CUPS scheduler does not answer"
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
    lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E || skip "cannot add the PDF printer"
fi
lpadmin -d PDF >/dev/null 2>&1 || skip "cannot make PDF the default printer"

# ---- the job ----
cp "$image"/*.dat "$dir"/
touch "$marker"
sleep 1  # PDFs of this run are strictly newer than the marker
(cd "$dir" && RUNTIME_MESSAGE_FILE=messages.txt WINEDEBUG=-all timeout 120 wine "$runtime" >/dev/null 2>&1)
grep -qx "job: ended" "$dir/result.txt" 2>/dev/null || fail "no print job"
value() { sed -n "s/^$1: //p" "$dir/result.txt"; }
[ "$(value resolution)" -gt 0 ] 2>/dev/null || fail "no resolution"
[ "$(value 'graphics width')" = "$(value 'page width')" ] || fail "graphics width is not the page width in points"
[ "$(value 'graphics height')" = "$(value 'page height')" ] || fail "graphics height is not the page height in points"

# cups-pdf writes the file a moment after the job leaves the spooler.
take_pdf() {
    pdf=""
    for _ in $(seq 600); do
        pdf=$(find "$HOME/PDF" /var/spool/cups-pdf -name '*.pdf' -newer "$marker" 2>/dev/null | head -1)
        [ -n "$pdf" ] && [ -s "$pdf" ] && sleep 0.5 && break
        sleep 0.1
    done
    [ -n "$pdf" ] || fail "no PDF appeared"
    cp "$pdf" "$1"
    rm -f "$pdf"
}
take_pdf "$dir/job.pdf"

pdftotext "$dir/job.pdf" "$dir/job.txt" || fail "pdftotext"
grep -q "Runtime print check" "$dir/job.txt" || fail "first page text missing: $(cat "$dir/job.txt")"
grep -q "Second page here" "$dir/job.txt" || fail "second page text missing"
pages=$(pdfinfo "$dir/job.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 2 ] || fail "expected 2 pages, got $pages"

# The rectangle: drawing units are points from the corner of the page, so at
# 72 dpi its 3-point left edge covers x 72 to 74 from y 144 down to 288.
gray() {
    pdftoppm -gray -r 72 -f 1 -l 1 -x "$1" -y "$2" -W 1 -H 1 "$dir/job.pdf" "$dir/px" || fail "pdftoppm"
    tail -c 1 "$dir"/px*.pgm | od -An -tu1 | tr -d ' '
    rm -f "$dir"/px*.pgm
}
[ "$(gray 73 216)" -lt 128 ] || fail "no rectangle edge at 73,216"
[ "$(gray 180 216)" -gt 200 ] || fail "the rectangle is filled at 180,216"
[ "$(gray 40 216)" -gt 200 ] || fail "ink left of the rectangle at 40,216"

# ---- the styled field ----
touch "$dir/styled.flag" "$marker"
sleep 1
(cd "$dir" && RUNTIME_MESSAGE_FILE=messages.txt RUNTIME_DIALOG_ANSWER=ok WINEDEBUG=-all timeout 120 wine "$runtime" \
    >/dev/null 2>&1)
grep -qx "styled: printed" "$dir/result.txt" 2>/dev/null || fail "the styled field was not printed"
grep -q "Print dialog: no dialog shown; answered as confirmed" "$dir/messages.txt" || fail "no print dialog first"
take_pdf "$dir/styled.pdf"
pdftotext "$dir/styled.pdf" "$dir/styled.txt" || fail "pdftotext styled"
grep -q "Styled heading" "$dir/styled.txt" || fail "no heading: $(head -5 "$dir/styled.txt")"
for n in $(seq -w 1 60); do
    grep -q "mark$n" "$dir/styled.txt" || fail "paragraph $n cut short or missing"
done
pages=$(pdfinfo "$dir/styled.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 2 ] 2>/dev/null || fail "the styled text is on $pages page(s)"
fonts=$(pdffonts "$dir/styled.pdf")
echo "$fonts" | grep -qi "bold" || fail "no bold font: $fonts"
echo "$fonts" | tail -n +3 | grep -vqi "bold" || fail "no regular font: $fonts"
# The heading's words stand taller than the body's (24 points against 12),
# and its ink is red.
pdftotext -bbox -f 1 -l 1 "$dir/styled.pdf" "$dir/styled.html" || fail "pdftotext -bbox"
python3 - "$dir/styled.html" <<'PY' || fail "heading size"
import re, sys
words = re.findall(r'yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)<', open(sys.argv[1]).read())
height = {w: float(b) - float(a) for a, b, w in reversed(words)}
sys.exit(0 if height["Styled"] > 1.6 * height["Paragraph"] else 1)
PY
pdftoppm -r 36 -f 1 -l 1 "$dir/styled.pdf" "$dir/page" || fail "pdftoppm styled"
python3 - "$dir"/page*.ppm <<'PY' || fail "no red ink on the first page"
import sys
data = open(sys.argv[1], "rb").read()
header = data.split(b"\n", 3)
pixels = header[3]
red = sum(1 for i in range(0, len(pixels) - 2, 3) if pixels[i] > 180 and pixels[i + 1] < 90 and pixels[i + 2] < 90)
sys.exit(0 if red >= 20 else 1)
PY
echo "PASS"
