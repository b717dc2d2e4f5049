#!/bin/sh
# thes.exe and the Windows release under Wine, against the Linux thes built from the same sources:
# the same answers, the same lexicon bytes, Hebrew file names, output to a console, and the zip
# as a new user unpacks it. Usage: thes_exe_test.sh CASE, with the environment that
# tests/win32/CMakeLists.txt sets: WINE_RUN (the emulator and its prefix), THES_EXE, NATIVE_THES,
# SOURCE_DIR, RELEASE_ZIP, RELEASE_NAME, CHECK_PE (with OBJDUMP and EXPORTS), WORK_DIR.
set -eu
# Wine turns the command line and the file names from and to UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
# thes.exe has no hspell; the Linux thes goes without it too, so that both analyse alike.
export THES_HSPELL=""
HEBREW_SOURCES="$SOURCE_DIR/data/hebrew"

work="$WORK_DIR/$1"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The lines that say why hspell is not used, which differ (on Windows there is none, on Linux it
# is turned off), dropped from the file $1.
drop_hspell_notes() {
    grep -v -e "hspell is not available" -e "checks skipped" "$1" >"$1.kept" || true
    mv "$1.kept" "$1"
}

# Runs thes.exe; its standard output goes to $1 and its standard error to $1.err, with CR LF line
# ends made LF, its exit code to $1.rc. Further arguments are thes.exe's.
run_exe() {
    out=$1
    shift
    rc=0
    $WINE_RUN "$THES_EXE" "$@" >"$out.crlf" 2>"$out.err.crlf" || rc=$?
    tr -d '\r' <"$out.crlf" >"$out"
    tr -d '\r' <"$out.err.crlf" >"$out.err"
    drop_hspell_notes "$out.err"
    echo "$rc" >"$out.rc"
}

# The same for the Linux thes.
run_native() {
    out=$1
    shift
    rc=0
    "$NATIVE_THES" "$@" >"$out" 2>"$out.err" || rc=$?
    drop_hspell_notes "$out.err"
    echo "$rc" >"$out.rc"
}

# Both programs printed the same on both streams, something on standard output unless $4 is
# may-be-empty, and ended with the same exit code.
same_output() {
    cmp -s "$1.rc" "$2.rc" || fail "$3: exit code $(cat "$1.rc") on Windows, $(cat "$2.rc") on Linux"
    for stream in "" .err; do
        cmp -s "$1$stream" "$2$stream" || {
            diff "$1$stream" "$2$stream" | head -20 >&2
            fail "$3: thes.exe and thes print differently${stream:+ to standard error}"
        }
    done
    [ -s "$1" ] || [ "${4:-}" = may-be-empty ] || fail "$3: nothing printed"
}

sources() {
    find "$HEBREW_SOURCES" -maxdepth 1 -name "*.lexsrc" | LC_ALL=C sort
}

case "$1" in
lookup)
    # Every headword of the bundled lexicon, and words that are not found, that are only digits
    # or only points, that carry points or a prefix, read from standard input; a few as arguments,
    # as text and as JSON. thes.exe finds hebrew.thes beside itself, thes in its share/ tree.
    # shellcheck disable=SC2046
    sed -n 's/^headword //p' $(sources) >"$work/words"
    printf '%s\n' "זזזזז" "123" "ְ" "שָׂמֵחַ" "והבית" "  שמח  " "Hello" >>"$work/words"
    [ "$(wc -l <"$work/words")" -gt 100 ] || fail "too few headwords in $HEBREW_SOURCES"
    run_exe "$work/exe" lookup <"$work/words"
    run_native "$work/native" lookup <"$work/words"
    same_output "$work/exe" "$work/native" "headwords from standard input"
    grep -q "^שמח$" "$work/exe" || fail "no answer for שמח"
    for format in text --json; do
        flag=$format
        [ "$format" = text ] && flag=""
        # shellcheck disable=SC2086
        run_exe "$work/args$flag" lookup $flag שמח גדול בית זזזזז
        # shellcheck disable=SC2086
        run_native "$work/args-native$flag" lookup $flag שמח גדול בית זזזזז
        same_output "$work/args$flag" "$work/args-native$flag" "lookup $format, words as arguments"
    done
    [ "$(cat "$work/args.rc")" = 1 ] || fail "a word not found does not give exit code 1"
    ;;

compile)
    # thes.exe compiles the bundled sources, and the lexicon the build compiled with it, to the
    # bytes thes compiles; dump and the MyThes conversion give what they give on Linux.
    # shellcheck disable=SC2046
    run_exe "$work/compile" compile $(sources) -o "$work/exe.thes"
    # shellcheck disable=SC2046
    run_native "$work/compile-native" compile $(sources) -o "$work/native.thes"
    [ "$(cat "$work/compile.rc")" = 0 ] || fail "thes.exe compile failed"
    cmp "$work/exe.thes" "$work/native.thes" || fail "thes.exe compiles other bytes than thes"
    cmp "$(dirname "$THES_EXE")/hebrew.thes" "$work/native.thes" ||
        fail "the build's bundled lexicon differs from the one thes compiles"
    # Compiling again replaces the file.
    # shellcheck disable=SC2046
    run_exe "$work/again" compile $(sources) -o "$work/exe.thes"
    [ "$(cat "$work/again.rc")" = 0 ] || fail "thes.exe compile over an existing lexicon failed"
    cmp "$work/exe.thes" "$work/native.thes" || fail "the lexicon compiled again differs"

    run_exe "$work/dump" dump "$work/native.thes"
    run_native "$work/dump-native" dump "$work/native.thes"
    same_output "$work/dump" "$work/dump-native" "dump to standard output"
    mkdir "$work/exe" "$work/native"
    run_exe "$work/export" export-mythes "$work/native.thes" -o "$work/exe" --name he
    run_native "$work/export-native" export-mythes "$work/native.thes" -o "$work/native" --name he
    for file in th_he.dat th_he.idx; do
        cmp "$work/exe/$file" "$work/native/$file" || fail "export-mythes writes another $file"
    done
    run_exe "$work/import" import-mythes "$work/native/th_he.dat" -o "$work/exe/he.lexsrc"
    run_native "$work/import-native" import-mythes "$work/native/th_he.dat" \
        -o "$work/native/he.lexsrc"
    cmp "$work/exe/he.lexsrc" "$work/native/he.lexsrc" || fail "import-mythes writes other source"
    ;;

lint)
    # The same findings, at the same places, for a source with faults and for the bundled
    # sources.
    # shellcheck disable=SC2046
    for sources in "$SOURCE_DIR/tools/tests/data/lint/bad.lexsrc" "$(sources)"; do
        name=$(basename "$(echo "$sources" | head -n 1)")
        # shellcheck disable=SC2086
        run_exe "$work/$name" lint $sources
        # shellcheck disable=SC2086
        run_native "$work/$name-native" lint $sources
        same_output "$work/$name" "$work/$name-native" "lint of $name" may-be-empty
    done
    [ "$(cat "$work/bad.lexsrc.rc")" = 1 ] || fail "lint of a source with faults gives no findings"
    ;;

console)
    # Written to a console (Wine's, on a terminal that script makes), answers and messages read
    # as the Linux thes prints them on a terminal, in the order they were written. Wine draws the
    # console with escape sequences: moves to the right stand for blanks, the rest is dropped.
    for side in exe native; do
        program="$NATIVE_THES"
        [ "$side" = exe ] && program="$WINE_RUN $THES_EXE"
        rc=0
        timeout 300 script -qec "$program lookup שמח 123 גדול" /dev/null </dev/null \
            >"$work/$side.terminal" || rc=$?
        echo "$rc" >"$work/$side.rc"
        perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[?0-9;]*[A-Za-z]//g; s/\r//g' \
            "$work/$side.terminal" >"$work/$side"
        drop_hspell_notes "$work/$side"
        : >"$work/$side.err"
    done
    same_output "$work/exe" "$work/native" "lookup on a console"
    grep -q "^thes lookup: '123'" "$work/exe" || fail "no message on the console"
    ;;

hebrew-names)
    # Hebrew file and directory names for the sources, compile -o, --lexicon, dump -o and lint's
    # exceptions, and in the messages about them.
    dir="$work/מילונים"
    mkdir "$dir"
    first=$(sources | head -n 1)
    cp "$first" "$dir/מקור.lexsrc"
    run_exe "$work/compile" compile "$dir/מקור.lexsrc" -o "$dir/עברית.thes"
    [ "$(cat "$work/compile.rc")" = 0 ] || fail "thes.exe compile to a Hebrew file name failed"
    run_native "$work/compile-native" compile "$first" -o "$work/native.thes"
    cmp "$dir/עברית.thes" "$work/native.thes" || fail "the lexicon under a Hebrew name differs"
    run_exe "$work/lookup" lookup --lexicon "$dir/עברית.thes" שמח גדול
    run_native "$work/lookup-native" lookup --lexicon "$work/native.thes" שמח גדול
    same_output "$work/lookup" "$work/lookup-native" "lookup --lexicon with a Hebrew file name"
    run_exe "$work/dump" dump "$dir/עברית.thes" -o "$dir/פלט.lexsrc"
    grep -q "dumped from עברית.thes" "$dir/פלט.lexsrc" || fail "dump does not name its Hebrew file"
    rc=0
    $WINE_RUN "$THES_EXE" compile "$dir/חסר.lexsrc" -o "$dir/x.thes" 2>"$work/error" || rc=$?
    [ "$rc" = 2 ] || fail "compiling a missing source gives exit code $rc"
    grep -q "cannot open .*מילונים/חסר.lexsrc" "$work/error" ||
        fail "the message does not name the Hebrew file: $(cat "$work/error")"
    [ ! -e "$dir/x.thes" ] || fail "a lexicon was written from a missing source"
    # lint reads the .exceptions file beside a source of a Hebrew name.
    cp "$SOURCE_DIR/tools/tests/data/lint/bad.lexsrc" "$dir/פגום.lexsrc"
    printf 'spelling\tאמא\n' >"$dir/פגום.exceptions"
    run_exe "$work/lint" lint "$dir/פגום.lexsrc"
    grep -q "^$dir/פגום.exceptions:1:1: " "$work/lint.err" ||
        fail "lint does not read the exceptions of a Hebrew file name: $(cat "$work/lint.err")"
    ;;

release)
    # The zip holds what a Windows user needs and its programs import Windows' own DLLs only;
    # unpacked into a Hebrew folder, in a Wine prefix of its own, thes.exe looks words up in the
    # bundled lexicon as thes does.
    cmake -E tar tf "$RELEASE_ZIP" | sed 's,/$,,' | LC_ALL=C sort >"$work/listed"
    for file in "" /LICENSE.txt /README.txt /hebrew.thes /thes.exe /thesaurus.def \
        /thesaurus.dll /thesaurus.h; do
        echo "$RELEASE_NAME$file"
    done | LC_ALL=C sort >"$work/expected"
    diff "$work/listed" "$work/expected" >&2 || fail "the zip does not hold the files expected"
    unpacked="$work/הורדות"
    mkdir "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "$RELEASE_ZIP")
    release="$unpacked/$RELEASE_NAME"
    cmake -DOBJDUMP="$OBJDUMP" -DBINARY="$release/thes.exe" -P "$CHECK_PE"
    cmake -DOBJDUMP="$OBJDUMP" -DBINARY="$release/thesaurus.dll" -DEXPORTS="$EXPORTS" \
        -P "$CHECK_PE"
    grep -q "thes.exe lookup" "$release/README.txt" || fail "the README shows no lookup"

    # As a new user types it, in the Command Prompt, in the folder unpacked.
    fresh="$work/prefix"
    WINE_RUN="$(echo "$WINE_RUN" | cut -d' ' -f1) $fresh"
    THES_EXE="$release/thes.exe"
    rc=0
    (cd "$release" && $WINE_RUN cmd /c "thes.exe lookup שמח") >"$work/lookup.crlf" \
        2>"$work/lookup.err" || rc=$?
    tr -d '\r' <"$work/lookup.crlf" >"$work/lookup"
    echo "$rc" >"$work/lookup.rc"
    run_native "$work/lookup-native" lookup שמח
    same_output "$work/lookup" "$work/lookup-native" "thes.exe lookup in the unpacked release"

    # Without thesaurus.dll beside it thes.exe says so, and still compiles.
    rm "$release/thesaurus.dll"
    rc=0
    $WINE_RUN "$THES_EXE" lookup שמח >/dev/null 2>"$work/error" || rc=$?
    [ "$rc" = 2 ] || fail "thes.exe without thesaurus.dll gives exit code $rc"
    grep -q "cannot load the engine .*thesaurus.dll" "$work/error" ||
        fail "thes.exe without thesaurus.dll says: $(cat "$work/error")"
    run_exe "$work/dump" dump "$release/hebrew.thes" -o "$work/dumped.lexsrc"
    [ "$(cat "$work/dump.rc")" = 0 ] || fail "thes.exe dump needs thesaurus.dll"
    WINEPREFIX="$fresh" wineserver --wait || true
    rm -rf "$fresh"
    ;;

*)
    fail "no case $1"
    ;;
esac
echo "passed: $1"
