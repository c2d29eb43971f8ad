"""A file manager on the session bus that takes every ShowItems call and never
answers it. Prints "ready" once it owns the name, then one line per item it
was asked to show."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = """<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
  </interface>
</node>"""

held = []  # invocations kept unanswered for the life of the process


def on_call(_conn, _sender, _path, _iface, method, params, invocation):
    if method == "ShowItems":
        for uri in params.unpack()[0]:
            print("ShowItems " + uri, flush=True)
    held.append(invocation)


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)

    def lost(*_):
        print("lost", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: print("ready", flush=True), lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
