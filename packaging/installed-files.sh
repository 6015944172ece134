# The record of what ./install put into a prefix, and its removal (POSIX sh, run by ./install,
# with the rights the prefix needs):
#   sh packaging/installed-files.sh copy STAGE PREFIX    copies STAGE's tree into PREFIX, records it
#   sh packaging/installed-files.sh remove PREFIX        removes what the record names, then it
# The record is PREFIX/share/esercizi-cicli/installed-files, one entry a line, paths relative to
# PREFIX: "file SHA256 PATH" for each file copied, "dir PATH" for each folder made. A later install
# into the same prefix adds to it. Removal takes only a file that is still what was copied (same
# checksum) and a folder that is empty, and only inside PREFIX: an entry that is not a plain
# relative path, or that a symbolic link along the way would lead out of PREFIX, is passed over.
set -eu
record_path=share/esercizi-cicli/installed-files

# inside PREFIX PATH: PATH is a plain relative path (no "..", no ".", no empty part, no odd
# character) whose folder, resolved, is the same folder inside PREFIX, resolved.
inside() {
    case $2 in
    "" | /* | */ | *//* | . | .. | ./* | ../* | */./* | */../* | */. | */..) return 1 ;;
    esac
    case $2 in
    *[!A-Za-z0-9._+/-]*) return 1 ;;
    esac
    parent=$(dirname "$2")
    real_prefix=$(realpath -e "$1") || return 1
    real_parent=$(realpath -e "$1/$parent" 2>/dev/null) || return 1
    if [ "$parent" = . ]; then
        [ "$real_parent" = "$real_prefix" ]
    else
        [ "$real_parent" = "$real_prefix/$parent" ]
    fi
}

copy() {
    stage=$1 prefix=$2
    mkdir -p "$prefix"
    record=$prefix/$record_path
    new_record=$(mktemp)
    trap 'rm -f "$new_record"' EXIT
    # What an earlier install recorded stays: its folders were made by it, its files are ours.
    if [ -f "$record" ] && ! [ -L "$record" ]; then
        cat "$record" >"$new_record"
    fi
    # Folders first, parents before their children, the record's own among them; each one made
    # here is recorded.
    {
        (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||')
        echo "${record_path%/*/*}"
        echo "${record_path%/*}"
    } | sort -u | while IFS= read -r folder; do
        if ! [ -d "$prefix/$folder" ]; then
            mkdir -m 755 "$prefix/$folder"
            echo "dir $folder" >>"$new_record"
        fi
    done
    (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while IFS= read -r file; do
        rm -f "$prefix/$file"
        cp --preserve=mode "$stage/$file" "$prefix/$file"
        echo "file $(sha256sum <"$stage/$file" | cut -d' ' -f1) $file" >>"$new_record"
    done
    # One entry for each path: the last one, which holds the newest checksum.
    awk '{ path = $0; sub(/^(file [0-9a-f]+|dir) /, "", path); key = $1 " " path; if (!(key in line)) order[++n] = key; line[key] = $0 }
         END { for (i = 1; i <= n; i++) print line[order[i]] }' "$new_record" >"$record.new"
    mv -f "$record.new" "$record"
}

remove() {
    prefix=$1
    record=$prefix/$record_path
    if ! [ -f "$record" ] || [ -L "$record" ] || ! inside "$prefix" "$record_path"; then
        echo "./install: nothing to remove: $record, the record of an install there, is missing" >&2
        exit 1
    fi
    folders=$(mktemp)
    trap 'rm -f "$folders"' EXIT
    removed=0 changed='' passed_over=0
    while IFS=' ' read -r kind sum path; do
        [ "$kind" = file ] || continue
        if ! inside "$prefix" "$path"; then
            passed_over=$((passed_over + 1))
            continue
        fi
        target=$prefix/$path
        [ -f "$target" ] && ! [ -L "$target" ] || continue
        if [ "$(sha256sum <"$target" | cut -d' ' -f1)" = "$sum" ]; then
            rm -f "$target"
            removed=$((removed + 1))
        else
            changed="$changed $path"
        fi
    done <"$record"
    # The folders that install made, deepest first, each only when it is left empty.
    sed -n 's/^dir //p' "$record" | sort -r >"$folders"
    rm -f "$record"
    while IFS= read -r folder; do
        inside "$prefix" "$folder" && [ -d "$prefix/$folder" ] && ! [ -L "$prefix/$folder" ] || continue
        rmdir "$prefix/$folder" 2>/dev/null || true
    done <"$folders"
    echo "./install: removed $removed files from $prefix"
    # The record's paths hold no blanks (inside), so the lists split on them.
    for path in $changed; do
        echo "./install: left $prefix/$path in place: it was changed after it was installed"
    done
    if [ "$passed_over" -gt 0 ]; then
        echo "./install: passed over $passed_over entries of the record that name no file inside $prefix"
    fi
}

case ${1-} in
copy) copy "$2" "$3" ;;
remove) remove "$2" ;;
*) exit 2 ;;
esac
