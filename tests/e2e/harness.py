"""Starts the real program under WebKitWebDriver and talks to its page."""
import os
import signal
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.common.options import ArgOptions

BINARY = os.environ.get("KELVARO_BINARY", "")
# A session comes within a few seconds, and within a minute on a loaded
# machine.
SESSAO_S = 90
DRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write(path, text):
    """Writes a UTF-8 file, making its folders."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def wait_for(predicate, timeout=10.0, step=0.05, what="condition"):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


def holds(predicate, seconds, step=0.05, what="condition"):
    """Checks that `predicate` stays true for `seconds`, failing at the first
    look that finds it false: a check that something does not happen."""
    end = time.monotonic() + seconds
    while True:
        if not predicate():
            raise AssertionError(f"{what} stopped holding")
        if time.monotonic() > end:
            return
        time.sleep(step)


# The program's watchdogs and polls run at this factor when it runs under
# automation (framework/relogios.hpp); without --automation it has no effect.
TIMER_SCALE_VAR = "KELVARO_AUTOMATION_TIMER_SCALE"
# The page's change poll and the host's close/quit watchdog at their own
# periods, in seconds (app/funcionalidades/leitura/leitura.js, escrita/fechamento.hpp).
RELOAD_POLL_S = 1.5
CLOSE_WATCHDOG_S = 3.0


# Starts, in the current window, a loop of the cheapest command: each answer
# comes back through the host's main thread, so the longest wait between two
# answers is the longest the main thread was held.
SONDA_LIGAR = """
window.__sonda = { pior: 0, n: 0, ligada: true };
const invoke = window.__VITRAL__.core.invoke;
let ultimo = performance.now();
function volta() {
  if (!window.__sonda.ligada) return;
  invoke("kl_version", {}).then(() => {
    const agora = performance.now();
    window.__sonda.pior = Math.max(window.__sonda.pior, agora - ultimo);
    window.__sonda.n++;
    ultimo = agora;
    volta();
  });
}
volta();
return true;
"""
SONDA_LER = "window.__sonda.ligada = false; return window.__sonda;"


def isolated_env(home, lang="en"):
    """An environment whose data, config, cache, runtime and temporary folders
    live under `home`, with a fixed UI language. The program clears what an
    earlier run left in its temporary folder at start: never /tmp at large."""
    env = dict(os.environ)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run"), ("TMPDIR", "tmp")):
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    env["LANG"] = "C.UTF-8"
    env["LANGUAGE"] = {"en": "en_US:en", "pt": "pt_BR:pt"}[lang]
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    # A program started without --automation checks for updates on the
    # internet: every request but loopback goes to a closed loopback port.
    for var in ("http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env[var] = "http://127.0.0.1:9"
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1,localhost"
    return env


class Kelvaro:
    """One running program driven through its main window's web view.

    Each instance gets fresh data and config folders, so tests never see each
    other's files."""

    def __init__(self, args=(), cwd=None, lang="en", page_load=None, before_start=None, timer_scale=None,
                 boot=True, cpu=None):
        """`page_load` is WebDriver's page load strategy ("none" lets scripts
        run while a page is still loading); `before_start` is called with the
        instance before the program starts, to lay out its folders or set its
        environment (`env`); `timer_scale` (in (0, 1]) shortens the program's
        watchdogs and polls, for checks that something does not happen within
        many of them; `boot` False does not wait for the page's boot report,
        for a page that is not meant to boot; `cpu` pins the driver, and with
        it the program and its web processes, to that one processor."""
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        self.env = isolated_env(self.home, lang)
        if timer_scale:
            self.env[TIMER_SCALE_VAR] = repr(float(timer_scale))
        else:
            self.env.pop(TIMER_SCALE_VAR, None)
        self.data_dir = os.path.join(self.env["XDG_DATA_HOME"], "app.kelvaro.viewer")
        if before_start:
            before_start(self)
        self.log_path = os.path.join(self.home, "stderr.log")
        self._log = open(self.log_path, "wb")
        opts = ArgOptions()
        opts.set_capability("browserName", "kelvaro")
        opts.set_capability("webkitgtk:browserOptions", {"binary": BINARY, "args": ["--automation", *args]})
        if page_load:
            opts.page_load_strategy = page_load
        # Now and then the driver never hears from the program it started,
        # and the request for the session waits without end: that start is
        # abandoned and made once more.
        for tentativa in range(2):
            self.port = free_port()
            fixar = ["taskset", "-c", str(cpu)] if cpu is not None else []
            self.driver_proc = subprocess.Popen(
                [*fixar, DRIVER, f"--port={self.port}"], stdout=self._log, stderr=subprocess.STDOUT,
                env=self.env, cwd=cwd or self.home)
            wait_for(lambda: self._port_open(), what="WebKitWebDriver")
            self.driver = self._sessao(f"http://127.0.0.1:{self.port}", opts)
            if self.driver is not None:
                break
            if tentativa == 1:
                raise AssertionError(f"the program never started under the driver in {SESSAO_S} s, twice")
        self.driver.set_script_timeout(30)
        if boot:
            wait_for(lambda: "boot ok" in self.log(), timeout=20, what="boot report")

    def _sessao(self, url, opts):
        """The driver's session, or None (the driver and its program ended)
        when it is not there within SESSAO_S."""
        pronto = {}

        def criar():
            try:
                pronto["driver"] = webdriver.Remote(command_executor=url, options=opts)
            except Exception as e:  # the driver was ended under it
                pronto["erro"] = e

        fio = threading.Thread(target=criar, daemon=True)
        fio.start()
        fio.join(SESSAO_S)
        if "driver" in pronto:
            return pronto["driver"]
        if "erro" in pronto:
            raise pronto["erro"]
        self._log.write(b"[e2e] the session never came; starting again\n")
        pid = self.pid()
        if pid:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.driver_proc.kill()
        self.driver_proc.wait(timeout=10)
        fio.join(30)
        return None

    def _port_open(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                return True
        except OSError:
            return False

    def log(self):
        self._log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def invoke(self, cmd, args=None):
        """Calls a host command from the current window's page; answers
        ("ok", value) or ("err", error value)."""
        res = self.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            try {
              window.__VITRAL__.core.invoke(arguments[0], arguments[1]).then(
                v => done(["ok", v]), e => done(["err", e]));
            } catch (e) { done(["throw", String(e)]); }
            """, cmd, args if args is not None else {})
        return res[0], res[1]

    def pid(self):
        """The process id of this instance's own program (the driver's child),
        or None while it is not running; other tests' programs may still be
        alive on the same display."""
        pids = subprocess.run(["pgrep", "-P", str(self.driver_proc.pid), "-x", "kelvaro"],
                              capture_output=True, text=True).stdout.split()
        return int(pids[0]) if len(pids) == 1 else None

    def windows(self, name):
        """Visible X windows of this instance's program whose title matches
        `name` (a regular expression)."""
        pid = self.pid()
        if pid is None:
            return []
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name],
                             capture_output=True, text=True)
        return out.stdout.split()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def close(self):
        try:
            self.driver.quit()
        except Exception:
            pass
        self.driver_proc.terminate()
        try:
            self.driver_proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.driver_proc.kill()
        self._log.close()
        shutil.rmtree(self.home, ignore_errors=True)


def listen_own(k, event):
    """Registers a listener for `event` restricted to this window; the events
    it hears collect in window.__heard[event]."""
    return k.driver.execute_async_script(
        """
        const done = arguments[arguments.length - 1];
        const ev = arguments[0];
        window.__heard = window.__heard || {};
        window.__heard[ev] = [];
        const label = window.__VITRAL_INTERNALS__.metadata.currentWindow.label;
        window.__VITRAL__.event.listen(ev, e => window.__heard[ev].push(e.payload), { target: label })
          .then(() => done(true), e => done(String(e)));
        """, event)


def heard(k, event):
    return k.js("return (window.__heard || {})[arguments[0]] || []", event)


def x_windows(name):
    import subprocess
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return out.stdout.split()


PERMISSAO = "Allow editing files in this app?"


def confirm_question(k, title):
    """Answers a native question of `k`'s program with its confirming button,
    the last one at the dialog's bottom right (the default is the other)."""
    win = wait_for(lambda: k.windows(title), timeout=10, what=f"question {title!r}")[0]
    # No window manager under Xvfb keeps a dialog above its window: the main
    # window may be drawn over it, and the click would land on the page.
    # A click that lands while the dialog is still being laid out (a loaded
    # machine) is lost: it is clicked again while the question stays.
    for tentativa in range(5):
        subprocess.run(["xdotool", "windowraise", win], check=tentativa == 0)
        out = subprocess.run(["xdotool", "getwindowgeometry", win], capture_output=True, text=True).stdout
        if "Geometry: " not in out:
            break  # gone since the last look: answered
        largura, altura = (int(v) for v in out.split("Geometry: ")[1].split()[0].split("x"))
        subprocess.run(["xdotool", "mousemove", "--window", win, str(largura - 30), str(altura - 22), "click", "1"],
                       check=tentativa == 0)
        try:
            wait_for(lambda: not k.windows(title), timeout=3, what=f"question {title!r} answered")
            return
        except AssertionError:
            continue
    wait_for(lambda: not k.windows(title), what=f"question {title!r} answered")


def _shown(win):
    out = subprocess.run(["xwininfo", "-id", win], capture_output=True, text=True).stdout
    return "IsViewable" in out


def type_into_dialog(win, select_key, text):
    """Types `text` into a native file dialog's name or location field and
    confirms: the dialog is focused first (a key before that would go to
    another window), then `select_key` (ctrl+l: the location field; ctrl+a:
    the name's text) takes the field, and the keys go in order to the dialog
    itself. The dialog checks a typed path in the background and ignores
    Return until it has: Return is pressed again while the dialog stays."""
    focus_window(win)
    subprocess.run(["xdotool", "key", "--window", win, select_key,
                    "type", "--window", win, "--delay", "20", text], check=True)
    for _ in range(20):
        subprocess.run(["xdotool", "key", "--window", win, "Return"], check=True)
        try:
            wait_for(lambda: not _shown(win), timeout=1, what="the dialog closed")
            return
        except AssertionError:
            continue
    raise AssertionError("the dialog never took the typed path")


def key(*keys):
    """Real key presses into the focused window."""
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def focus_window(win, timeout=10.0):
    """Keyboard focus on the X window `win`, waited for, but not for ever as
    xdotool's own --sync would when the server keeps the focus elsewhere."""
    def focada():
        # Asked again each time: a window not mapped yet refuses the focus.
        subprocess.run(["xdotool", "windowfocus", str(win)], capture_output=True, timeout=timeout)
        out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True, timeout=timeout)
        return out.stdout.strip() == str(win)

    wait_for(focada, timeout=timeout, what=f"the keyboard focus on window {win}")


def through_the_menu(k, win, *keys):
    """F10 on the window `win` of `k`, then, once its menu bar's first menu is
    on screen, `keys` to walk it: a key sent before the menu shows goes to the
    page instead, and the walk ends somewhere else."""
    antes = set(k.windows("."))
    for _ in range(4):
        # A window the program has just made may still take the focus after
        # ours got it, so the F10 goes where no menu bar is ready yet: then
        # the focus is taken back and F10 pressed again.
        focus_window(win)
        key("F10")
        try:
            wait_for(lambda: set(k.windows(".")) - antes, timeout=5, what="the menu bar's first menu")
            break
        except AssertionError:
            print(f"through_the_menu: no menu on window {win} yet, F10 again", file=sys.stderr)
            continue
    else:
        focada = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        raise AssertionError(f"the menu bar's first menu never showed on window {win} "
                             f"(focus on {focada}, visible: {sorted(k.windows('.'))})")
    key(*keys)


def focus_main(k):
    wins = k.windows("Kelvaro$")
    if wins:
        try:
            focus_window(wins[-1])
        except AssertionError:
            pass


def allow_editing(k, enabled=False):
    """Allows editing: with the edit mode off the question turns it on; once
    on, a file is unlocked by a question titled with the program's name."""
    confirm_question(k, "^Kelvaro$" if enabled else PERMISSAO)


def screenshot(path):
    import subprocess
    subprocess.run(["import", "-window", "root", path], capture_output=True)


def tab_names(k):
    return k.js("return [...document.querySelectorAll('#tabbar .tab-name')].map(e => e.textContent)")


def active_tab(k):
    return k.js("const t = document.querySelector('#tabbar .tab.is-active .tab-name');"
                "return t && t.textContent")


def show_tab(k, name):
    """Clicks the tab named `name` and waits until it is the active one."""
    k.js("""
        const t = [...document.querySelectorAll('#tabbar .tab')]
          .find(e => e.querySelector('.tab-name').textContent === arguments[0]);
        t.click();""", name)
    wait_for(lambda: active_tab(k) == name, what=f"{name} active")


def freeze_page(k):
    """Stops the page's web process, as a hung page would be: it neither
    acknowledges the host's close or quit request nor answers it. A stop is
    in place once the signal is sent, which a busy script on the page is not.
    Answers the process id, for the test to end it."""
    pids = subprocess.run(["pgrep", "-P", str(k.pid()), "-f", "WebKitWebProcess"],
                          capture_output=True, text=True).stdout.split()
    assert len(pids) == 1, pids
    os.kill(int(pids[0]), signal.SIGSTOP)
    return int(pids[0])


def end_frozen(pid):
    """A stopped web process would outlive its program."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def close_from_the_menu(k):
    """File > Close Window on the host's own menu: the frozen page cannot
    ask for it. Up from the menu's top goes round to its last items: Exit,
    Settings, Print, Close Window."""
    win = wait_for(lambda: k.windows("Kelvaro$"), what="the main window")[0]
    through_the_menu(k, win, "Up", "Up", "Up", "Up", "Return")
