# The names of one folder that the window tests cannot make from inside
# Wine: in $QB_TEST_TMP/links a folder "target", a symbolic link "link" to
# it, and a drive letter of the Wine prefix for it, written to the file
# "drive"; and a folder "lookalike" with two files A.txt and a.txt. "setup"
# makes them, "cleanup" removes them. Outside a test run (no QB_TEST_TMP or
# WINEPREFIX) nothing is made, and the tests skip those names.
set -eu
if [ -z "${QB_TEST_TMP:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "no test run folder: no linked folder made"
  exit 0
fi
dir=$QB_TEST_TMP/links
devices=$WINEPREFIX/dosdevices
case $1 in
setup)
  rm -rf "$dir"
  mkdir -p "$dir/target"
  ln -s target "$dir/link"
  mkdir -p "$dir/lookalike"
  printf 'upper\n' >"$dir/lookalike/A.txt"
  printf 'lower\n' >"$dir/lookalike/a.txt"
  for letter in q r s t u v w x y m n o p; do
    if [ ! -e "$devices/$letter:" ] && [ ! -L "$devices/$letter:" ]; then
      ln -s "$dir/target" "$devices/$letter:"
      echo "$letter" >"$dir/drive"
      exit 0
    fi
  done
  echo "no free drive letter" >&2
  exit 1
  ;;
cleanup)
  if [ -f "$dir/drive" ]; then
    rm -f "$devices/$(cat "$dir/drive"):"
  fi
  rm -rf "$dir"
  ;;
esac
