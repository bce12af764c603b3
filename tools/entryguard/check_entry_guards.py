#!/usr/bin/env python3
"""Every Q_INVOKABLE of the session, its controllers and the view models is
either noexcept or a function-try-block whose catch-all handler calls
reportEntryFailure: an exception must not unwind into the QML engine.

Usage: check_entry_guards.py --root <source root> [--fix]
With --fix, out-of-line definitions that are neither become function-try-
blocks that log through reportEntryFailure and return the failure value
({} or nothing); inline bodies that only return a member become noexcept.
Exit status 1 lists the entries that still break the rule.
"""
import argparse
import os
import re
import sys

SCOPES = ("src/session", "src/ui")


_BLANKED = {}


def blank(text):
    """The text with comments and the insides of literals replaced by spaces (same length)."""
    if text in _BLANKED:
        return _BLANKED[text]
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "'" and i > 0 and text[i - 1].isalnum():
            i += 1  # a digit separator (1'000)
        elif c == "'" or (c == '"' and (i == 0 or text[i - 1] != "'")):
            # a character or string literal (raw strings are not used here)
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    _BLANKED[text] = "".join(out)
    return _BLANKED[text]


def match_close(b, i, open_c, close_c):
    depth = 0
    for k in range(i, len(b)):
        if b[k] == open_c:
            depth += 1
        elif b[k] == close_c:
            depth -= 1
            if depth == 0:
                return k
    return -1


CLASS_RE = re.compile(r"\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{")


def enclosing_class(b, pos):
    best = None
    for m in CLASS_RE.finditer(b, 0, pos):
        end = match_close(b, m.end() - 1, "{", "}")
        if end < 0 or end > pos:
            best = m.group(1)
    return best


class Entry:
    def __init__(self, header, cls, name, ret, inline, noexcept, decl_pos):
        self.header, self.cls, self.name, self.ret = header, cls, name, ret
        self.inline, self.noexcept, self.decl_pos = inline, noexcept, decl_pos


def entries_of(path, text):
    b = blank(text)
    found = []
    for m in re.finditer(r"\bQ_INVOKABLE\b", b):
        p = b.find("(", m.end())
        head = b[m.end():p]
        nm = re.search(r"(~?\w+)\s*$", head)
        if not nm:
            continue
        name = nm.group(1)
        ret = head[: nm.start()].strip()
        close = match_close(b, p, "(", ")")
        k = close + 1
        while k < len(b) and b[k] not in ";{=":
            k += 1
        quals = b[close + 1:k]
        inline = None
        if b[k] == "{":
            inline = (k, match_close(b, k, "{", "}"))
        elif b[k] == "=" and re.match(r"=\s*0", b[k:]):
            continue  # pure virtual: its overriders are checked where they are invokable
        found.append(Entry(path, enclosing_class(b, m.start()), name, ret, inline, "noexcept" in quals, m.start()))
    return found


def definitions(cpp_text, cls, name):
    """(start of the line, position of the body's '{', has try, noexcept) of Class::name definitions."""
    if cls + "::" + name not in cpp_text:
        return []
    b = blank(cpp_text)
    res = []
    for m in re.finditer(r"(?m)^[^\s#}][^;{}()]*?\b" + re.escape(cls) + r"::" + re.escape(name) + r"\s*\(", b):
        p = m.end() - 1
        close = match_close(b, p, "(", ")")
        k = close + 1
        while k < len(b) and b[k] not in ";{":
            k += 1
        if k >= len(b) or b[k] != "{":
            continue
        quals = b[close + 1:k]
        if ":" in quals.replace("::", "") and "try" not in quals:
            continue  # a constructor's initialiser list
        res.append((m.start(), k, re.search(r"\btry\s*$", quals) is not None, "noexcept" in quals))
    return res


def guarded(cpp_text, body_open):
    b = blank(cpp_text)
    end = match_close(b, body_open, "{", "}")
    tail = b[end + 1:end + 400]
    m = re.match(r"\s*catch\s*\(\s*\.\.\.\s*\)\s*\{", tail)
    if not m:
        return False
    hend = match_close(tail, m.end() - 1, "{", "}")
    return "reportEntryFailure" in tail[m.end():hend]


TRIVIAL_RETURN = re.compile(r"^\{\s*return\s+!?\s*[A-Za-z_][\w.]*(?:\s*(?:[<>!=]=|[<>])\s*[\w.]+)?\s*;\s*\}$")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--fix", action="store_true")
    args = ap.parse_args()
    headers, cpps = [], []
    for scope in SCOPES:
        for dirpath, _, files in os.walk(os.path.join(args.root, scope)):
            for f in files:
                full = os.path.join(dirpath, f)
                (headers if f.endswith(".h") else cpps if f.endswith(".cpp") else []).append(full)
    cpp_texts = {p: open(p, encoding="utf-8").read() for p in sorted(cpps)}
    header_texts = {p: open(p, encoding="utf-8").read() for p in sorted(headers)}
    problems = []
    # Edits per file as (position, text to insert), applied from the end.
    edits = {}
    for hpath, htext in header_texts.items():
        for e in entries_of(hpath, htext):
            where = "%s:%d %s::%s" % (os.path.relpath(hpath, args.root), htext.count("\n", 0, e.decl_pos) + 1, e.cls, e.name)
            if e.noexcept:
                continue
            if e.inline:
                o, c = e.inline
                body = htext[o:c + 1]
                if TRIVIAL_RETURN.match(" ".join(body.split())):
                    if args.fix:
                        edits.setdefault(hpath, []).append((o, "noexcept "))
                        continue
                problems.append(where + " (inline body: make it noexcept or move it out of line behind the guard)")
                continue
            defs = [(p, d) for p, t in cpp_texts.items() for d in definitions(t, e.cls, e.name)]
            if not defs:
                problems.append(where + " (no definition found)")
                continue
            for cpath, (line_start, body_open, has_try, noexc) in defs:
                ctext = cpp_texts[cpath]
                if noexc or (has_try and guarded(ctext, body_open)):
                    continue
                if has_try or not args.fix:
                    problems.append(where + " (%s: not guarded)" % os.path.relpath(cpath, args.root))
                    continue
                b = blank(ctext)
                end = match_close(b, body_open, "{", "}")
                label = e.name if e.cls == "EditorSession" else "%s::%s" % (e.cls, e.name)
                ret = re.sub(r"\b(static|virtual|inline)\b", "", e.ret).strip()
                fail = "" if ret == "void" else "    return {};\n"
                edits.setdefault(cpath, []).append((body_open, "try "))
                edits.setdefault(cpath, []).append(
                    (end + 1, ' catch (...) {\n    reportEntryFailure("%s");\n%s}' % (label, fail)))
    for path, file_edits in edits.items():
        text = header_texts.get(path) or cpp_texts[path]
        for pos, ins in sorted(set(file_edits), reverse=True):
            text = text[:pos] + ins + text[pos:]
        if path.endswith(".cpp") and "session/EntryGuard.h" not in text and "session/EditorSession.h" not in text.split("\n", 1)[0]:
            first = text.find("#include")
            eol = text.find("\n", first)
            text = text[: eol + 1] + '\n#include "session/EntryGuard.h"\n' + text[eol + 1:]
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    for p in problems:
        print(p)
    if problems:
        print("%d Q_INVOKABLE entries can throw into the QML engine" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
