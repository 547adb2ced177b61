#!/usr/bin/env bash
# Drives the bash completion of tessaly-batch as bash does on Tab: the typed line split into
# COMP_WORDS at the word-break characters, COMP_CWORD on the last word, then the completion
# function; checks the words it offers.
#   test_completion.sh COMPLETION_SCRIPT
set -uo pipefail
script=$1
source /usr/share/bash-completion/bash_completion || exit 1
source "$script" || exit 1

# Splits a line into words the way readline does: blanks separate words, and a run of
# word-break characters (':' and '=' among them) is a word of its own.
split_line() {
    local line=$1 word="" breaks="" i c
    words_out=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == " " ]]; then
            [[ -n $word ]] && words_out+=("$word")
            [[ -n $breaks ]] && words_out+=("$breaks")
            word="" breaks=""
        elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
            [[ -n $word ]] && words_out+=("$word")
            word=""
            breaks+=$c
        else
            [[ -n $breaks ]] && words_out+=("$breaks")
            breaks=""
            word+=$c
        fi
    done
    [[ -n $word ]] && words_out+=("$word")
    [[ -n $breaks ]] && words_out+=("$breaks")
    # A line ending in a blank is completing a new, empty word.
    [[ $line == *" " ]] && words_out+=("")
}

# Prints the replies for a typed line, one a line.
complete_line() {
    local words_out
    split_line "$1"
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMP_WORDS=("${words_out[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tessaly_batch tessaly-batch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" \
        2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}"
}

failures=0
# expect LINE WORD...: the replies are exactly these words, in any order.
expect() {
    local line=$1
    shift
    local got want
    got=$(complete_line "$line" | sort)
    want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"
        echo "  expected: $(echo $want)"
        echo "  got:      $(echo $got)"
        failures=$((failures + 1))
    fi
}
# expect_some LINE WORD...: the replies include these words.
expect_some() {
    local line=$1 word got
    shift
    got=$(complete_line "$line")
    for word in "$@"; do
        if ! grep -qxF -- "$word" <<<"$got"; then
            echo "FAIL: '$line' does not offer '$word' (got: $(echo $got))"
            failures=$((failures + 1))
        fi
    done
}

# Options and their value lists.
expect "tessaly-batch --jo" --join --join-order --jobs
expect_some "tessaly-batch --" --type --output --effect --files-from --null --when-exists
expect "tessaly-batch --when-exists s" skip
expect "tessaly-batch --join=h" horizontal
expect "tessaly-batch --tif-compression fax" fax3 fax4
# An option with an =WORD form: each word once, the word only after the '='.
expect "tessaly-batch --copy-f" --copy-folder-structure --copy-folder-structure=relative
expect "tessaly-batch --copy-folder-structure=r" relative
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/a.png"
pushd "$scratch" >/dev/null && expect "tessaly-batch --copy-folder-structure " a.png && popd >/dev/null
# Output types: as listed, or in lower case when typed so.
expect "tessaly-batch -t J" J2K JP2 JPC JPE JPG JXL
expect "tessaly-batch --type pn" png pnm
# A number is not completed.
expect "tessaly-batch --quality "
# Effect names, in any case; an effect with keys goes on with ':'.
expect "tessaly-batch --effect Res" Resize:
expect "tessaly-batch --effect addt" addtext:
expect "tessaly-batch --effect Ne" Negative
# Keys after the colon, and after a comma; readline replaces only the text after the last
# word-break character, so a reply holds what comes after it.
expect "tessaly-batch --effect Rotate:k" kernel= keeporiginalsize=
expect "tessaly-batch --effect resize:width=10,dis" 10,disableaveraging=
# List names for list keys, flags and depths.
expect "tessaly-batch --effect Resize:kernel=lan" lanczos
expect "tessaly-batch --effect resize:mode=" both x y fit percent
expect "tessaly-batch --effect rotate:overflow=" color background transparent wrap repeat mirror
expect "tessaly-batch --effect AddText:align=bottom" bottomleft bottomright
expect "tessaly-batch --effect bpp:bits=" 1 4 8 24
expect "tessaly-batch --effect threshold:optimal=t" true
# Keys of another effect, and free values, are not offered.
expect "tessaly-batch --effect Flip:"
expect "tessaly-batch --effect Resize:width="
# Stored-defaults names for --set.
expect "tessaly-batch --set ImageQ" ImageQuality=

if ((failures > 0)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion: all checks passed"
