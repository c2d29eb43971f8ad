"""The desktop's settings portal on the session bus, as far as the colour
scheme goes: answers org.freedesktop.appearance color-scheme with the number
it was started with, and on each line of its input ("1", "0", ...) takes that
number and announces the change as the desktop's portal does. Prints "ready"
once it owns the name."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NOME = "org.freedesktop.portal.Desktop"
CAMINHO = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
XML = f"""<node>
  <interface name="{INTERFACE}">
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

esquema = [int(sys.argv[1]) if len(sys.argv) > 1 else 0]


def ao_chamar(_conn, _sender, _path, _iface, metodo, params, invocation):
    espaco, chave = params.unpack()
    if (espaco, chave) != ("org.freedesktop.appearance", "color-scheme"):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        return
    valor = GLib.Variant("u", esquema[0])
    if metodo == "Read":
        valor = GLib.Variant("v", valor)
    invocation.return_value(GLib.Variant("(v)", (valor,)))


def main():
    laco = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    no = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(CAMINHO, no.interfaces[0], ao_chamar, lambda *_: GLib.Variant("u", 2), None)

    def ao_ler(fonte, _condicao):
        linha = fonte.readline()
        if not linha:
            laco.quit()
            return False
        esquema[0] = int(linha.strip())
        bus.emit_signal(None, CAMINHO, INTERFACE, "SettingChanged",
                        GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme",
                                               GLib.Variant("u", esquema[0]))))
        bus.flush_sync(None)
        print("changed", esquema[0], flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, ao_ler)

    def perdido(*_):
        print("lost", flush=True)
        laco.quit()

    Gio.bus_own_name_on_connection(bus, NOME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: print("ready", flush=True), perdido)
    laco.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
