#!/bin/sh
# ATRSET and Wine on the same files, measured through Wine's own attrib:
# all sixteen combinations of R, H, S and A set by each and read by the
# other, and a dot file. Prints one line a file and checks each against
# what the user's guide (docs/atrset.md, "With Samba, Wine and backups")
# says; exits 1 on any line that differs.
#
# Not part of the suite: Wine is large (wine and wine64, about 150 MB),
# so CI does not install it. A developer who changes how ATRSET reads or
# writes user.DOSATTRIB runs this by hand:
#
#   apt-get install --no-install-recommends wine wine64
#   tests/interop/wine_attributes.sh [BUILD_DIR]
#
# Everything lives in a temporary directory of its own (the Wine prefix
# included) and goes at the end, with the Wine server it started.
set -eu
build=${1:-build}
atrset=$(cd "$build/bin" && pwd)/atrset
[ -x "$atrset" ] || { echo "wine_attributes: no $atrset (build first: ./setup.sh)" >&2; exit 2; }
command -v wine >/dev/null 2>&1 || { echo "wine_attributes: wine is not installed" >&2; exit 2; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
mkdir "$work/files"
printf '{"drives": {"C": "%s"}}' "$work/files" >"$work/machine.json"
wine wineboot -i >/dev/null 2>&1
echo "wine_attributes: $(wine --version)"

# Wine's name for a host path: Z: is /.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
# The letters Wine's attrib shows for a file, in R H S A order.
wine_letters() {
    wine attrib "$(windows "$work/files/$1")" 2>/dev/null | tr -d '\r' | sed 's/ *Z:.*//' |
        awk '{ out = ""; for (i = 1; i <= length($0); i++) { c = substr($0, i, 1); if (c != " ") seen[c] = 1 }
               n = split("R H S A", order, " "); for (i = 1; i <= n; i++) if (order[i] in seen) out = out order[i]
               print out }'
}
# The letters ATRSET lists for a file (its Previous column).
atrset_letters() {
    Q7_MACHINE="$work/machine.json" "$atrset" "$1" | tr -d '\r' | awk 'NR > 5 { print substr($0, 29, 14) }' |
        sed 's/ *$//'
}
# A combination as letters: 0..15, R=1 H=2 S=4 A=8.
letters_of() {
    out=""
    [ $(($1 & 1)) -ne 0 ] && out="${out}R"
    [ $(($1 & 2)) -ne 0 ] && out="${out}H"
    [ $(($1 & 4)) -ne 0 ] && out="${out}S"
    [ $(($1 & 8)) -ne 0 ] && out="${out}A"
    echo "$out"
}
# Wine's attrib takes one switch a run (of several it applies the last):
# H, S and A, then R last, which a normal user could not follow with the others.
wine_set() {  # bits, file
    for pair in 2:h 4:s 8:a 1:r; do
        if [ $(($1 & ${pair%%:*})) -ne 0 ]; then switch="+${pair#*:}"; else switch="-${pair#*:}"; fi
        wine attrib "$switch" "$(windows "$2")" >/dev/null 2>&1
    done
}
atrset_switches() {
    for pair in 1:R 2:H 4:S 8:A; do
        if [ $(($1 & ${pair%%:*})) -ne 0 ]; then printf ' /%s+' "${pair#*:}"; else printf ' /%s-' "${pair#*:}"; fi
    done
}

differences=0
check() {  # what, measured, expected
    if [ "$2" = "$3" ]; then mark=""; else mark="   <- differs from the guide: $3"; differences=$((differences + 1)); fi
    printf '%-34s %-6s%s\n' "$1" "${2:--}" "$mark"
}

echo
echo "Set by Wine's attrib, listed by ATRSET (the guide: R, H and S as set; A without H or S, none with them)"
for bits in $(seq 0 15); do
    name="w$bits.txt"
    : >"$work/files/$name"
    wine_set "$bits" "$work/files/$name"
    expected=$(letters_of $((bits & 7)))
    [ $((bits & 6)) -ne 0 ] || expected="${expected}A"
    label=$(letters_of "$bits")
    check "wine ${label:-none}" "$(atrset_letters "$name")" "$expected"
done

echo
echo "Set by ATRSET, shown by Wine's attrib (the guide: as set, and A on every file)"
for bits in $(seq 0 15); do
    name="a$bits.txt"
    : >"$work/files/$name"
    # shellcheck disable=SC2046
    Q7_MACHINE="$work/machine.json" "$atrset" "$name" $(atrset_switches "$bits") >/dev/null
    label=$(letters_of "$bits")
    check "atrset ${label:-none}" "$(wine_letters "$name")" "$(letters_of $((bits | 8)))"
done

echo
echo "Dot files (the guide: Wine hides them by name whatever the record; ATRSET by the record once there is one)"
mkdir "$work/dots"
printf '{"drives": {"C": "%s"}}' "$work/dots" >"$work/dots.json"
: >"$work/dots/.profile"
check "wine, .profile without a record" "$(wine_letters ../dots/.profile)" "HA"
Q7_MACHINE="$work/dots.json" "$atrset" '*.*' /H- >/dev/null
check "atrset, .profile after /H-" "$(Q7_MACHINE="$work/dots.json" "$atrset" '*.*' | tr -d '\r' |
    awk 'NR > 5 { print substr($0, 29, 14) }' | sed 's/ *$//')" "A"
check "wine, .profile after ATRSET's /H-" "$(wine_letters ../dots/.profile)" "HA"

echo
if [ "$differences" -eq 0 ]; then
    echo "wine_attributes: every line as the guide says"
else
    echo "wine_attributes: $differences lines differ from the guide"
    exit 1
fi
