# The `tarvik` command for gdb on an image built as host code (build/host/bin/fw_*): the board's
# virtual time, LCD and pins, and a scenario action done on it, while the image is stopped; the
# same answers as tarvik-board's `monitor` commands give on the emulated processor.
#
#   gdb -x scripts/gdb/tarvik_host.py --args build/host/bin/fw_commande_vanne --for 2s
#   (gdb) break AnalyserTrame
#   (gdb) run
#   (gdb) tarvik time
#   (gdb) tarvik do press BP1
#
# It calls tarvik_debug_console() in the stopped program, which every host image has.
import gdb


def c_string(text):
    """A C string literal of `text`, every byte that is not plain printable ASCII in octal: whatever
    the user typed reaches the program as it was typed, and nothing of it is read as gdb syntax."""
    out = []
    for byte in text.encode("utf-8"):
        character = chr(byte)
        plain = 0x20 <= byte < 0x7F and character not in '"\\'
        out.append(character if plain else "\\{:03o}".format(byte))
    return '"' + "".join(out) + '"'


class TarvikCommand(gdb.Command):
    """The virtual board of a host build: tarvik time, tarvik lcd, tarvik pins, tarvik do LINE, tarvik help."""

    def __init__(self):
        super().__init__("tarvik", gdb.COMMAND_USER)

    def invoke(self, argument, from_tty):
        if not gdb.selected_inferior().pid:
            raise gdb.GdbError("tarvik: the program is not running: break in the image, then run")
        try:
            gdb.parse_and_eval("tarvik_debug_console")
        except gdb.error:
            raise gdb.GdbError("tarvik: this program has no tarvik_debug_console(): is it an image built as host code?")
        # Cast to its type, so that a build with no debug information for it can call it too.
        call = "((const char* (*)(const char*)) tarvik_debug_console)({})".format(c_string(argument.strip()))
        answer = gdb.parse_and_eval(call)
        gdb.write(answer.string())


TarvikCommand()
