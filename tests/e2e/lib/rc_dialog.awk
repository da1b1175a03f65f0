# rc_dialog.awk -- dialog `n` of a resource script (resources/vlrk.rc), one
# line a field or control, tab-separated:
#   size     CX CY
#   caption  TEXT
#   KIND     TEXT ID X Y CX CY     KIND: the statement (LTEXT, DEFPUSHBUTTON, ...),
#                                  ICON for a static icon CONTROL, EDITTEXT with "multiline"
#                                  or nothing for TEXT
# Usage: awk -v n=200 -f rc_dialog.awk resources/vlrk.rc

function trim(s) { gsub(/^[ \t]+|[ \t\r]+$/, "", s); return s }

# A number of the script, written as a number or as a name of a header it
# includes (resource.h).
function number(s) { s = trim(s); return (s in defined) ? defined[s] : s }

$1 == "#include" {
    header = $2
    gsub(/"/, "", header)
    dir = FILENAME
    sub(/[^\/]*$/, "", dir)
    while ((getline line < (dir header)) > 0)
        if (split(line, d, /[ \t]+/) >= 3 && d[1] == "#define")
            defined[d[2]] = d[3]
    close(dir header)
    next
}

# The text between the first and the last double quote of the line.
function quoted(line,    first, last, i) {
    first = index(line, "\"")
    last = 0
    for (i = length(line); i > first; i--)
        if (substr(line, i, 1) == "\"") { last = i; break }
    return substr(line, first + 1, last - first - 1)
}

function after_quote(line,    i) {
    for (i = length(line); i > 0; i--)
        if (substr(line, i, 1) == "\"") return substr(line, i + 1)
    return line
}

number($1) == n && $2 == "DIALOG" {
    inside = 1
    split(substr($0, index($0, "DIALOG") + 6), f, ",")
    printf "size\t%d\t%d\n", trim(f[3]), trim(f[4])
    next
}
!inside { next }
$1 == "END" { inside = 0; next }
$1 == "CAPTION" { printf "caption\t%s\n", quoted($0); next }
$1 ~ /^(LTEXT|CTEXT|RTEXT|PUSHBUTTON|DEFPUSHBUTTON|AUTOCHECKBOX|CHECKBOX|AUTORADIOBUTTON)$/ {
    split(after_quote($0), f, ",")
    printf "%s\t%s\t%d\t%d\t%d\t%d\t%d\n", $1, quoted($0), number(f[2]), trim(f[3]), trim(f[4]),
           trim(f[5]), trim(f[6])
    next
}
$1 == "EDITTEXT" {
    split(substr($0, index($0, "EDITTEXT") + 8), f, ",")
    printf "EDITTEXT\t%s\t%d\t%d\t%d\t%d\t%d\n", index($0, "ES_MULTILINE") ? "multiline" : "",
           number(f[1]), trim(f[2]), trim(f[3]), trim(f[4]), trim(f[5])
    next
}
$1 == "CONTROL" && /SS_ICON/ {
    # CONTROL icon, id, class, style, x, y, cx, cy
    split(substr($0, index($0, "CONTROL") + 7), f, ",")
    printf "ICON\t%d\t%d\t%d\t%d\t%d\t%d\n", number(f[1]), number(f[2]), trim(f[5]), trim(f[6]),
           trim(f[7]), trim(f[8])
}
