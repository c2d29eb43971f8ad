"""A small window to drag from, as a file manager would: what it offers is
given on the command line.

    drag_source.py X Y --paths PATH...   text/uri-list (and the paths as text)
    drag_source.py X Y --text TEXT       plain text only

The window sits at X, Y on the screen. It prints "ready X Y WIDTH HEIGHT"
once it is on screen, "action N" each time the window under the pointer
changes what it would do with a drop (0: it would refuse it), and "end" when
the drag is over, after "failed" when nothing took the drop."""
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(*words):
    print(*words, flush=True)


def main():
    x, y, kind, values = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    targets = Gtk.TargetList.new([])
    if kind == "--paths":
        uris = [GLib.filename_to_uri(os.path.abspath(p), None) for p in values]
        text = "\n".join(values)
        targets.add_uri_targets(0)
        targets.add_text_targets(1)
    else:
        uris = []
        text = " ".join(values)
        targets.add_text_targets(1)

    win = Gtk.Window(title="drag source")
    win.set_default_size(100, 100)
    win.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    win.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_set_target_list(targets)

    def data_get(_w, _ctx, data, info, _time):
        if info == 0:
            data.set_uris(uris)
        else:
            data.set_text(text, -1)

    def begin(_w, ctx):
        ctx.connect("action-changed", lambda _c, action: say("action", int(action)))

    def failed(_w, _ctx, result):
        say("failed", int(result))
        return True  # no snap-back animation: the drag ends at once

    box.connect("drag-data-get", data_get)
    box.connect("drag-begin", begin)
    box.connect("drag-failed", failed)
    box.connect("drag-end", lambda *_: say("end"))

    def mapped(*_):
        # Reported from an idle, after the window's position settled.
        def report():
            ox, oy = win.get_window().get_origin()[1:]
            say("ready", ox, oy, win.get_allocated_width(), win.get_allocated_height())
            return False
        GLib.idle_add(report)

    win.connect("map-event", mapped)
    win.connect("destroy", Gtk.main_quit)
    win.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
