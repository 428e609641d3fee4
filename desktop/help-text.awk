# Reads a program's --help text and writes it in another form, so that the manual page, the
# command-line help page and the bash completion say what the program itself says.
#
#   awk -v mode=synopsis|man|html|bash -f help-text.awk HELP_TEXT
#
# The help text is read as: a "usage:" line (continued on the following indented lines up
# to a blank line), then sections. A section starts at an unindented heading ending in ":"
# ("Options:", "Commands:"); indented lines before any heading belong to "Options". In a
# section, a line at the section's smallest indentation starts an entry: its term, then
# after two or more spaces its description. Deeper lines continue the term while they stand
# left of the description column, and the description from there on.
#
# synopsis: roff for the usage line.
# man:  roff, one .SH per section, entries as .TP paragraphs.
# html: one <h2> and <dl> per section.
# bash: shell assignments for the completion: the commands, the options of each command
#       and of the program, and what each option's value or a command's arguments are.

function indentOf(line) { match(line, /^ */); return RLENGTH }

function startSection(name) {
    nsections++
    secName[nsections] = name
    secBase[nsections] = -1
    secCol[nsections] = -1
    secFirst[nsections] = nentries + 1
    secLast[nsections] = nentries
}

function addEntryLine(line,    ind, text, gap) {
    if (nsections == 0)
        startSection("Options")
    ind = indentOf(line)
    text = substr(line, ind + 1)
    if (secBase[nsections] < 0 || ind <= secBase[nsections]) {
        secBase[nsections] = ind
        nentries++
        secLast[nsections] = nentries
        term[nentries] = text
        desc[nentries] = ""
        if (match(text, /   *[^ ]/)) {
            term[nentries] = substr(text, 1, RSTART - 1)
            desc[nentries] = substr(text, RSTART + RLENGTH - 1)
            if (secCol[nsections] < 0)
                secCol[nsections] = ind + RSTART + RLENGTH - 2
        }
        return
    }
    if (desc[nentries] == "" && (secCol[nsections] < 0 || ind < secCol[nsections]))
        term[nentries] = term[nentries] " " text
    else
        desc[nentries] = (desc[nentries] == "" ? text : desc[nentries] " " text)
}

BEGIN { nsections = 0; nentries = 0; usage = ""; inUsage = 0 }

{ sub(/\r$/, "") }

/^[Uu]sage: / { usage = substr($0, 8); inUsage = 1; next }
inUsage && /^ +[^ ]/ { sub(/^ +/, ""); usage = usage " " $0; next }
{ inUsage = 0 }
/^ *$/ { next }
/^[A-Za-z][^:]*:$/ { startSection(substr($0, 1, length($0) - 1)); next }
/^ / { addEntryLine($0); next }
# Unindented prose outside the usage and the sections is the program's own summary; the
# page templates carry their description.

# --- roff -------------------------------------------------------------------------------

function roffText(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}

# Options in bold, upper-case placeholders in italics; with boldFirst the first word (a
# command's name) in bold as well.
function roffTerm(s, boldFirst,    out, n, i, w, pre, core, post, words) {
    n = split(s, words, / +/)
    out = ""
    for (i = 1; i <= n; i++) {
        w = words[i]
        pre = ""; post = ""
        if (match(w, /^[\[(|]+/)) { pre = substr(w, 1, RLENGTH); w = substr(w, RLENGTH + 1) }
        if (match(w, /[\])|,.]+$/)) { post = substr(w, RSTART); w = substr(w, 1, RSTART - 1) }
        core = w
        if ((boldFirst && i == 1) || core ~ /^-/) {
            if (match(core, /^-+[A-Za-z0-9-]+/) && RLENGTH < length(core)) {
                # --opt=VALUE or --opt value|list: only the option's name in bold
                core = "\\fB" roffText(substr(core, 1, RLENGTH)) "\\fR" roffText(substr(core, RLENGTH + 1))
            } else {
                core = "\\fB" roffText(core) "\\fR"
            }
        } else if (core ~ /^[A-Z][A-Z_]*\.*$/) {
            core = "\\fI" roffText(core) "\\fR"
        } else {
            core = roffText(core)
        }
        out = out (i > 1 ? " " : "") roffText(pre) core roffText(post)
    }
    return out
}

function roffLine(s) {
    # A line must not start with a control character.
    if (s ~ /^[.']/)
        s = "\\&" s
    return s
}

function writeSynopsis(    s, words, n, i) {
    n = split(usage, words, / +/)
    if (n > 0) {
        print ".B " words[1]
        s = ""
        for (i = 2; i <= n; i++)
            s = s (i > 2 ? " " : "") words[i]
        if (s != "")
            print roffLine(roffTerm(s, 0))
    }
}

function writeMan(    s, e, name) {
    for (s = 1; s <= nsections; s++) {
        name = toupper(secName[s])
        print ".SH " name
        for (e = secFirst[s]; e <= secLast[s]; e++) {
            print ".TP"
            print roffLine(roffTerm(term[e], name == "COMMANDS"))
            if (desc[e] != "")
                print roffLine(roffText(desc[e]))
        }
    }
}

# --- html -------------------------------------------------------------------------------

function htmlText(s) {
    gsub(/&/, "\\&amp;", s)
    gsub(/</, "\\&lt;", s)
    gsub(/>/, "\\&gt;", s)
    gsub(/"/, "\\&quot;", s)
    return s
}

function writeHtml(    s, e) {
    print "<h2 id=\"usage\">Usage</h2>"
    print "<pre>" htmlText(usage) "</pre>"
    for (s = 1; s <= nsections; s++) {
        print "<h2 id=\"" tolower(secName[s]) "\">" htmlText(secName[s]) "</h2>"
        print "<dl>"
        for (e = secFirst[s]; e <= secLast[s]; e++) {
            print "<dt>" htmlText(term[e]) "</dt>"
            print "<dd>" htmlText(desc[e]) "</dd>"
        }
        print "</dl>"
    }
}

# --- bash -------------------------------------------------------------------------------

# What a placeholder asks for: a folder, a file, or nothing that can be completed.
function valueKind(v) {
    if (v ~ /^(DIR|FOLDER)$/) return "@dir"
    if (v ~ /^(FILE|PATH|OUT)(\.\.\.)?$/) return "@file"
    if (v ~ /\|/) { gsub(/\|/, " ", v); return v }
    return "@none"
}

# Collects the options named in text t into opts (space separated, once each) and the kind
# of their values into values[cmd SUBSEP option].
function collectOptions(cmd, t,    n, i, w, words, opt, eq) {
    n = split(t, words, /[ ,]+/)
    for (i = 1; i <= n; i++) {
        w = words[i]
        gsub(/^[\[(]+|[\]).]+$/, "", w)
        if (w !~ /^--[A-Za-z0-9]/)
            continue
        opt = w; eq = ""
        if (match(w, /=/)) { opt = substr(w, 1, RSTART - 1); eq = substr(w, RSTART + 1) }
        gsub(/[^A-Za-z0-9-]+$/, "", opt)
        if (index(" " opts[cmd] " ", " " opt " ") == 0)
            opts[cmd] = opts[cmd] (opts[cmd] == "" ? "" : " ") opt
        if (eq != "")
            values[cmd SUBSEP opt] = valueKind(eq)
        else if (i < n && words[i + 1] !~ /^[\[(]*-/ && words[i + 1] ~ /^[A-Za-z|]+[\])]*$/ &&
                 (words[i + 1] ~ /^[A-Z]/ || words[i + 1] ~ /\|/)) {
            w = words[i + 1]
            gsub(/[\])]+$/, "", w)
            values[cmd SUBSEP opt] = valueKind(w)
        }
    }
}

function writeBash(    s, e, name, cmd, commands, words, n, i, k, kind, key, parts) {
    commands = ""
    for (s = 1; s <= nsections; s++) {
        name = tolower(secName[s])
        for (e = secFirst[s]; e <= secLast[s]; e++) {
            if (name == "commands") {
                split(term[e], words, / +/)
                cmd = words[1]
                commands = commands (commands == "" ? "" : " ") cmd
                collectOptions(cmd, term[e] " " desc[e])
                # Arguments that name files or folders.
                kind = ""
                n = split(term[e], words, / +/)
                for (i = 2; i <= n; i++) {
                    if (words[i] ~ /^[\[(]*-/ || words[i - 1] ~ /^[\[(]*--[A-Za-z0-9-]+$/)
                        continue
                    k = words[i]
                    gsub(/^[\[(]+|[\])]+$/, "", k)
                    k = valueKind(k)
                    if (k == "@file" || (k == "@dir" && kind == ""))
                        kind = k
                }
                args[cmd] = (kind == "" ? "@none" : kind)
            } else {
                collectOptions("", term[e])
            }
        }
    }
    print "_pixlore_cli_commands='" commands "'"
    print "_pixlore_cli_global_options='" opts[""] "'"
    print "_pixlore_cli_options()"
    print "{"
    print "    case $1 in"
    n = split(commands, words, / /)
    for (i = 1; i <= n; i++)
        print "    " words[i] ") echo '" opts[words[i]] "' ;;"
    print "    esac"
    print "}"
    print "# The value an option takes: @dir, @file, @none or the words to offer."
    print "_pixlore_cli_value()"
    print "{"
    print "    case \"$1 $2\" in"
    for (key in values) {
        split(key, parts, SUBSEP)
        print "    '" parts[1] " " parts[2] "') echo '" values[key] "' ;;"
    }
    print "    *) echo @novalue ;;"
    print "    esac"
    print "}"
    print "_pixlore_cli_arguments()"
    print "{"
    print "    case $1 in"
    for (i = 1; i <= n; i++)
        print "    " words[i] ") echo '" args[words[i]] "' ;;"
    print "    esac"
    print "}"
}

END {
    if (nentries == 0) {
        print "help-text.awk: no options or commands found in the help text" > "/dev/stderr"
        exit 1
    }
    if (mode == "synopsis") writeSynopsis()
    else if (mode == "man") writeMan()
    else if (mode == "html") writeHtml()
    else if (mode == "bash") writeBash()
    else { print "help-text.awk: unknown mode " mode > "/dev/stderr"; exit 1 }
}
