#!/bin/sh
# Fails when a translated message of the sources has no French text in
# locales/fr_FR.po (missing, empty or fuzzy), when the checked-in template
# locales/vantra.pot lacks one, or when a catalogue does not pass msgfmt --check.
#   check_catalogue.sh <source root> <scratch dir>
# Exits 77 (skipped) when the gettext tools are not installed.
set -eu
root=$1
work=$2
for tool in xgettext msgcmp msgfmt; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool not found"; exit 77; }
done
mkdir -p "$work"
fresh="$work/vantra.pot"
sh "$root/locales/update.sh" --template "$fresh"
count=$(grep -c '^msgid ' "$fresh")
echo "messages in the sources: $((count - 1))"

status=0
for po in "$root"/locales/*.po; do
  [ -f "$po" ] || continue
  msgfmt --check -o /dev/null "$po" || { echo "FAIL: $po does not pass msgfmt --check"; status=1; }
done
# msgcmp ignores untranslated and fuzzy entries of its first file, so every
# message of the sources must carry a finished French text.
if ! msgcmp "$root/locales/fr_FR.po" "$fresh"; then
  echo "FAIL: locales/fr_FR.po lacks translations; run locales/update.sh and translate"
  status=1
fi
if ! msgcmp --use-untranslated "$root/locales/vantra.pot" "$fresh"; then
  echo "FAIL: locales/vantra.pot is out of date; run locales/update.sh"
  status=1
fi
[ $status -eq 0 ] && echo "catalogues complete"
exit $status
