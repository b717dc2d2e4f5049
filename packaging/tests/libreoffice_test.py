#!/usr/bin/python3
# The Hebrew thesaurus in a real LibreOffice: installs the .oxt with unopkg (or takes the installed
# /usr/share/mythes files) and compares LibreOffice's thesaurus answers for headwords spread over
# the lexicon with thes lookup --json of the same build. Exit 77 where LibreOffice is missing.
import argparse
import fcntl
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import xml.dom.minidom
import zipfile

SKIP = 77
PROGRAM = "/usr/lib/libreoffice/program"
SOFFICE = os.path.join(PROGRAM, "soffice")
UNOPKG = os.path.join(PROGRAM, "unopkg")
SHARED_CACHE = "/usr/lib/libreoffice/share/uno_packages"
SYSTEM_MYTHES = "/usr/share/mythes"
SAMPLE_SIZE = 250

# The MyThes part of speech of each word-class code, and the marker of each relation code, as
# docs/mythes.md lists them. A register code's marker is its display text (the JSON label).
POS = {0: "(noun)", 1: "(adj)", 2: "(verb)", 3: "", 4: "(adv)", 5: "(pron)", 6: "(part)",
       7: "(prep)", 8: "(interj)", 9: "(other)"}
MARKERS = {130: "antonym", 65: "related term", 129: "generic term"}
REGISTERS = (132, 133, 134, 135)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        raise RuntimeError("%s exited with %d:\n%s%s" % (
            " ".join(command), result.returncode, result.stdout.decode(errors="replace"),
            result.stderr.decode(errors="replace")))
    return result


def check_installed(args, work):
    """The MyThes files in /usr/share/mythes are what export-mythes writes of the installed
    lexicon; gives their headwords."""
    exported = os.path.join(work, "exported")
    run([args.thes, "export-mythes", args.lexicon, "-o", exported, "--name", "he_IL_v2"])
    for member in ("th_he_IL_v2.dat", "th_he_IL_v2.idx"):
        with open(os.path.join(exported, member), "rb") as expected, \
                open(os.path.join(SYSTEM_MYTHES, member), "rb") as installed:
            if installed.read() != expected.read():
                fail("%s in %s is not what export-mythes writes" % (member, SYSTEM_MYTHES))
    with open(os.path.join(SYSTEM_MYTHES, "th_he_IL_v2.idx"), encoding="utf-8") as index:
        return [line.rstrip("\n").rsplit("|", 1)[0] for line in index.readlines()[2:]]


def check_package(args, work):
    """The .oxt holds well-formed XML and the MyThes files export-mythes writes."""
    exported = os.path.join(work, "exported")
    run([args.thes, "export-mythes", args.lexicon, "-o", exported, "--name", "he_IL_v2"])
    with zipfile.ZipFile(args.oxt) as oxt:
        names = set(oxt.namelist())
        for member in ("description.xml", "META-INF/manifest.xml", "dictionaries.xcu"):
            if member not in names:
                fail("%s is not in the extension" % member)
                continue
            try:
                xml.dom.minidom.parseString(oxt.read(member))
            except Exception as error:
                fail("%s is not well-formed XML: %s" % (member, error))
        for member in ("th_he_IL_v2.dat", "th_he_IL_v2.idx"):
            with open(os.path.join(exported, member), "rb") as expected:
                if member not in names or oxt.read(member) != expected.read():
                    fail("%s in the extension is not what export-mythes writes" % member)
        description = xml.dom.minidom.parseString(oxt.read("description.xml"))
        version = description.getElementsByTagName("version")[0].getAttribute("value")
        shown = run([args.thes, "--version"]).stdout.decode()
        if version not in shown:
            fail("the extension's version %s is not the command's (%s)" % (version, shown.strip()))
        index = oxt.read("th_he_IL_v2.idx").decode("utf-8").splitlines()
    headwords = [line.rsplit("|", 1)[0] for line in index[2:]]
    if len(headwords) != int(index[1]) or not headwords:
        fail("th_he_IL_v2.idx lists %d headwords, its count says %s" % (len(headwords), index[1]))
    return headwords


def expected_meanings(answer):
    """The meanings LibreOffice must show for one thes lookup --json answer: the part of speech
    and the sense's word, then that word and the words a host is shown, with their markers."""
    meanings = []
    for sense in answer.get("senses", []):
        if not sense["text"]:
            continue  # MyThes cannot hold a sense without a word
        code = sense["code"]
        pos = POS.get(code, "(%d)" % code)
        synonyms = [sense["text"]]
        for word in sense["words"]:
            if not word["text"] or word["text"] == sense["text"]:
                continue  # the empty placeholder, and a word that repeats its sense
            if word["code"] in MARKERS:
                synonyms.append("%s (%s)" % (word["text"], MARKERS[word["code"]]))
            elif word["code"] in REGISTERS:
                synonyms.append("%s (%s)" % (word["text"], word["label"]))
            else:
                synonyms.append(word["text"])
        meanings.append((pos + " " + sense["text"], synonyms))
    return meanings


def engine_answers(args, words):
    # --exact: the words as they stand, as MyThes holds them (LibreOffice's stemming is its own).
    looked = subprocess.run([args.thes, "lookup", "--json", "--exact"],
                            input="\n".join(words).encode(), capture_output=True)
    if looked.returncode not in (0, 1):
        raise RuntimeError("thes lookup --json failed: " + looked.stderr.decode())
    answers = json.loads(looked.stdout)
    assert [a["word"] for a in answers] == words, "thes lookup answered other words"
    return answers


def unprivileged(work):
    """Keyword arguments that run a command as nobody: unopkg refuses to install into a user
    profile as root."""
    if os.geteuid() != 0:
        return {}
    nobody = pwd.getpwnam("nobody")
    for root, dirs, files in os.walk(work):
        for name in [root] + [os.path.join(root, n) for n in dirs + files]:
            os.chown(name, nobody.pw_uid, nobody.pw_gid)
    return {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}


def profile_url(path):
    return "-env:UserInstallation=file://" + path


class Office:
    """A headless LibreOffice on a profile of its own, reached through a named pipe."""

    def __init__(self, profile, home):
        import uno
        self.pipe = "thes_lo_test_%d_%d" % (os.getpid(), int(time.monotonic() * 1000))
        self.process = subprocess.Popen(
            [SOFFICE, profile_url(profile), "--headless", "--invisible", "--norestore",
             "--nologo", "--nodefault", "--nolockcheck",
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, HOME=home))
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 90
        while True:
            try:
                self.context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("LibreOffice did not start (profile %s)" % profile)
                time.sleep(0.1)

    def thesaurus(self):
        manager = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.linguistic2.LinguServiceManager", self.context)
        return manager.getThesaurus()

    def close(self):
        if self.process.poll() is None:
            try:
                desktop = self.context.ServiceManager.createInstanceWithContext(
                    "com.sun.star.frame.Desktop", self.context)
                desktop.terminate()
            except Exception:
                pass  # the bridge goes down with the process
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def check_office(label, work, profile, headwords, answers, prefixed):
    """LibreOffice's thesaurus on this profile answers every sample headword as the engine does,
    finds the prefixed word through its stemming, and nothing for a word the lexicon lacks."""
    from com.sun.star.lang import Locale
    office = Office(profile, work)
    try:
        thesaurus = office.thesaurus()
        hebrew = Locale("he", "IL", "")
        if not thesaurus.hasLocale(hebrew):
            fail("%s: LibreOffice's thesaurus does not list he-IL" % label)
            return

        def meanings(word):
            return [(m.getMeaning(), list(m.querySynonyms()))
                    for m in thesaurus.queryMeanings(word, hebrew, ())]

        compared = 0
        for word, answer in zip(headwords, answers):
            got, want = meanings(word), expected_meanings(answer)
            if got != want:
                fail("%s: %s\n  LibreOffice: %s\n  engine:      %s" % (label, word, got, want))
            compared += len(want)
        for word, stem_answer in prefixed:
            got, want = meanings(word), expected_meanings(stem_answer)
            if not want or got != want:
                fail("%s: %s through LibreOffice's stemming\n  LibreOffice: %s\n  engine (%s): %s"
                     % (label, word, got, stem_answer["word"], want))
        absent = meanings("קקקקק")
        if absent:
            fail("%s: a word the lexicon lacks has meanings: %s" % (label, absent))
        print("%s: %d headwords, %d meanings equal to the engine's" % (
            label, len(headwords), compared))
    finally:
        office.close()


def user_install(args, work, headwords, answers, prefixed):
    """As Tools > Extension Manager installs it: for one user, in that user's profile."""
    profile = os.path.join(work, "user-profile")
    os.makedirs(profile)
    shutil.copy(args.oxt, os.path.join(work, "thesaurus.oxt"))
    env = dict(os.environ, HOME=work)
    run([UNOPKG, "add", "--suppress-license", profile_url(profile),
         os.path.join(work, "thesaurus.oxt")], env=env, **unprivileged(work))
    check_office("user install", work, profile, headwords, answers, prefixed)


def tree(path):
    listing = set()
    for root, dirs, files in os.walk(path, followlinks=True):
        listing.update(os.path.join(root, name) for name in dirs + files)
    return listing


def restore_shared_cache(before):
    """Removes what LibreOffice added to its shared folder since its listing was before: the
    first start on a machine makes its cache, and unopkg remove --shared only marks the copy
    removed (the next start deletes it)."""
    for name in sorted(tree(SHARED_CACHE) - before, reverse=True):
        if os.path.isdir(name) and not os.path.islink(name):
            shutil.rmtree(name, ignore_errors=True)
        elif os.path.lexists(name):
            os.remove(name)
    left = tree(SHARED_CACHE) - before
    if left:
        fail("left in %s: %s" % (SHARED_CACHE, sorted(left)))


def shared_install(args, work, headwords, answers, prefixed):
    """As an administrator installs it for every user (unopkg add --shared, as root), seen from
    a profile made afterwards; then removed."""
    env = dict(os.environ, HOME=work)
    installer = os.path.join(work, "installer-profile")
    with zipfile.ZipFile(args.oxt) as oxt:
        description = xml.dom.minidom.parseString(oxt.read("description.xml"))
    identifier = description.getElementsByTagName("identifier")[0].getAttribute("value")
    added = False
    try:
        run([UNOPKG, "add", "--shared", "--suppress-license", profile_url(installer), args.oxt],
            env=env)
        added = True
        listed = run([UNOPKG, "list", "--shared", profile_url(installer)], env=env).stdout.decode()
        if "Identifier: " + identifier not in listed:
            fail("shared install: unopkg does not list %s:\n%s" % (identifier, listed))
        check_office("shared install", work, os.path.join(work, "shared-profile"), headwords,
                     answers, prefixed)
    finally:
        if added:
            run([UNOPKG, "remove", "--shared", profile_url(installer), identifier], env=env)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--thes", required=True, help="the thes command of the build")
    parser.add_argument("--lexicon", required=True, help="the bundled lexicon of the build")
    parser.add_argument("--oxt", help="the extension of the build")
    parser.add_argument("--installed", action="store_true",
                        help="no extension: the thesaurus files installed in %s, which the "
                        "installed thes and lexicon must match" % SYSTEM_MYTHES)
    args = parser.parse_args()
    if not args.installed and not args.oxt:
        parser.error("--oxt or --installed is needed")

    work = tempfile.mkdtemp(prefix="thes-libreoffice-")
    os.chmod(work, 0o755)
    try:
        headwords = check_installed(args, work) if args.installed else check_package(args, work)
        try:
            import uno  # noqa: F401
        except ImportError:
            print("skipped: no LibreOffice Python bridge (Debian: python3-uno)")
            return SKIP
        if not (os.access(SOFFICE, os.X_OK) and os.access(UNOPKG, os.X_OK)):
            print("skipped: no LibreOffice in %s (Debian: libreoffice-writer-nogui)" % PROGRAM)
            return SKIP

        step = max(1, -(-len(headwords) // SAMPLE_SIZE))
        sample = headwords[::step]
        answers = engine_answers(args, sample)
        # ובבית: LibreOffice finds no headword, asks the Hebrew spelling dictionary for the
        # stem and looks up בית.
        prefixed = [("ובבית", engine_answers(args, ["בית"])[0])]
        # LibreOffice's folder is locked while its shared folder may change, so that runs at the
        # same time on one machine do not remove each other's shared install.
        lock = os.open(os.path.dirname(PROGRAM), os.O_RDONLY)
        fcntl.flock(lock, fcntl.LOCK_EX)
        shared_before = tree(SHARED_CACHE)
        try:
            if args.installed:
                check_office("system install", work, os.path.join(work, "profile"), sample,
                             answers, prefixed)
            else:
                user_install(args, work, sample, answers, prefixed)
                if os.geteuid() == 0:
                    shared_install(args, work, sample, answers, prefixed)
                else:
                    print("shared install not tried: it needs root")
        finally:
            if os.geteuid() == 0:
                restore_shared_cache(shared_before)
            os.close(lock)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
