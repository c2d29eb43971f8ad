"""Times a desktop program's start on its own X server: from exec to its first
viewable window, to the first screen on which that window shows content, to a
settled screen, with the peak PSS and the CPU of its process tree.

Used by bench/inicio.py and bench/pisos_bench.py; its Teclado, a key's time
to the screen as the X server sees it, by bench/edicao_bench.py. Every measure starts its own Xvfb (no TCP listener,
black root, no window manager), gives the program fresh HOME and XDG folders
(one set per measure, shared by the warm-up and the timed runs so first-run
work lands in the warm-up) and a private session bus per run. X is read
through libX11 directly, so one screen grab costs milliseconds.

window       the first top-level window that is viewable, at least 2x2, and
             whose _NET_WM_PID is a process of the program's session.
first paint  the first grab on which the program's windows, below their top
             `menu` pixels, are not one uniform colour.
settled      the last grab that differed from the one before it, once the
             screen has then stayed the same for `quieto` seconds, shows
             content, and the program used at most a quarter of a core over
             that time. A change that fits in a caret (4 x 64 px) does not
             count, so a blinking cursor does not hold it off.
"""
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class _Funcoes(ctypes.Structure):
    _fields_ = [(n, ctypes.c_void_p) for n in
                ("create_image", "destroy_image", "get_pixel", "put_pixel", "sub_image", "add_pixel")]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("f", _Funcoes)]


class _Atributos(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("klass", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Atributos)]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window can vanish between listing and reading it; Xlib's default handler
# would end this process for that.
_TRATADOR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x11.XSetErrorHandler(_TRATADOR)

_DESTRUIR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))
XA_CARDINAL = 6
ZPIXMAP = 2
IS_VIEWABLE = 2


class Tela:
    """One connection to an X display: its top-level windows and grabs of the
    whole screen as raw rows."""

    def __init__(self, display):
        self.d = _x11.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + display)
        self.raiz = _x11.XDefaultRootWindow(self.d)
        self.pid_atom = _x11.XInternAtom(self.d, b"_NET_WM_PID", 0)
        a = _Atributos()
        _x11.XGetWindowAttributes(self.d, self.raiz, ctypes.byref(a))
        self.largura, self.altura = a.width, a.height

    def fechar(self):
        _x11.XCloseDisplay(self.d)

    def _pid(self, w):
        tipo, formato, n, resto = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        dados = ctypes.c_void_p()
        if _x11.XGetWindowProperty(self.d, w, self.pid_atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(tipo),
                                   ctypes.byref(formato), ctypes.byref(n), ctypes.byref(resto),
                                   ctypes.byref(dados)) != 0 or not dados.value:
            return None
        pid = ctypes.cast(dados, ctypes.POINTER(ctypes.c_ulong))[0] if n.value else None
        _x11.XFree(dados)
        return pid

    def janelas(self, pids):
        """(x, y, width, height) of each viewable top-level window of `pids`."""
        raiz, pai, filhos, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x11.XQueryTree(self.d, self.raiz, ctypes.byref(raiz), ctypes.byref(pai), ctypes.byref(filhos),
                               ctypes.byref(n)):
            return []
        ids = [filhos[i] for i in range(n.value)]
        if filhos:
            _x11.XFree(filhos)
        achadas = []
        for w in ids:
            a = _Atributos()
            if not _x11.XGetWindowAttributes(self.d, w, ctypes.byref(a)):
                continue
            if a.map_state != IS_VIEWABLE or a.width < 2 or a.height < 2:
                continue
            if self._pid(w) in pids:
                achadas.append((a.x, a.y, a.width, a.height))
        return achadas

    def capturar(self):
        """The whole screen: (bytes per line, bytes per pixel, pixels)."""
        img = _x11.XGetImage(self.d, self.raiz, 0, 0, self.largura, self.altura, ~0 & 0xFFFFFFFF, ZPIXMAP)
        if not img:
            raise RuntimeError("XGetImage failed")
        i = img.contents
        bpl, bypp = i.bytes_per_line, i.bits_per_pixel // 8
        dados = ctypes.string_at(i.data, bpl * i.height)
        _DESTRUIR(i.f.destroy_image)(img)
        return bpl, bypp, dados


def uniforme(grab, regiao):
    bpl, bypp, dados = grab
    x, y, w, h = regiao
    x0, x1 = max(0, x) * bypp, min(bpl, (x + w) * bypp)
    if x1 <= x0 or h <= 0:
        return True
    primeira = dados[y * bpl + x0:y * bpl + x0 + bypp]
    linha = primeira * ((x1 - x0) // bypp)
    return all(dados[r * bpl + x0:r * bpl + x1] == linha for r in range(max(0, y), y + h) if (r + 1) * bpl <= len(dados))


def _primeira_diferenca(a, b):
    lo, hi = 0, len(a)
    while lo < hi:
        meio = (lo + hi) // 2
        if a[:meio + 1] == b[:meio + 1]:
            lo = meio + 1
        else:
            hi = meio
    return lo


def mudou(antes, depois, contar_cursor=False):
    """Whether two grabs differ by more than a blinking caret."""
    if antes is None or antes[2] == depois[2]:
        return antes is None
    bpl, bypp, a = antes
    b = depois[2]
    linhas = [r for r in range(len(a) // bpl) if a[r * bpl:(r + 1) * bpl] != b[r * bpl:(r + 1) * bpl]]
    if contar_cursor or linhas[-1] - linhas[0] >= 64:
        return True
    esquerda, direita = bpl, 0
    for r in linhas:
        la, lb = a[r * bpl:(r + 1) * bpl], b[r * bpl:(r + 1) * bpl]
        esquerda = min(esquerda, _primeira_diferenca(la, lb))
        direita = max(direita, bpl - _primeira_diferenca(la[::-1], lb[::-1]))
    return (direita - esquerda) // bypp > 4


def _stat(pid):
    """(session, parent, CPU seconds) of a process, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            campos = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    tique = os.sysconf("SC_CLK_TCK")
    return int(campos[3]), int(campos[1]), (int(campos[11]) + int(campos[12])) / tique


def _pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for linha in f:
                if linha.startswith("Pss:"):
                    return int(linha.split()[1])
    except OSError:
        pass
    return 0


def pss_da_arvore(pid):
    """The summed PSS of a process and its descendants, in MiB."""
    pais = {}
    for nome in os.listdir("/proc"):
        if nome.isdigit():
            try:
                with open("/proc/%s/stat" % nome) as f:
                    pais[int(nome)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    membros = {pid}
    crescendo = True
    while crescendo:
        novos = {p for p, pai in pais.items() if pai in membros and p not in membros}
        membros |= novos
        crescendo = bool(novos)
    return sum(_pss_kib(p) for p in membros) / 1024


class Arvore:
    """The program's processes: its session and any descendant that left it.
    Samples CPU (the most seen per process, so exited ones keep theirs) and
    the summed PSS in the background."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu = {}
        self.pico_pss = 0
        self.trava = threading.Lock()
        self.parar = threading.Event()
        self.linha = threading.Thread(target=self._amostrar, daemon=True)
        self.linha.start()

    def pids(self):
        tabela = {}
        for nome in os.listdir("/proc"):
            if nome.isdigit():
                s = _stat(int(nome))
                if s:
                    tabela[int(nome)] = s
        membros = {p for p, s in tabela.items() if s[0] == self.pid}
        crescendo = True
        while crescendo:
            novos = {p for p, s in tabela.items() if s[1] in membros and p not in membros}
            membros |= novos
            crescendo = bool(novos)
        with self.trava:
            for p in membros:
                self.cpu[p] = max(self.cpu.get(p, 0.0), tabela[p][2])
        return membros

    def cpu_total(self):
        with self.trava:
            return sum(self.cpu.values())

    def _amostrar(self):
        while not self.parar.wait(0.2):
            self.pico_pss = max(self.pico_pss, sum(_pss_kib(p) for p in self.pids()))

    def encerrar(self):
        self.parar.set()
        self.linha.join()


def _xvfb(tela):
    ler, escrever = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(escrever), "-screen", "0", tela, "-nolisten", "tcp"],
                            pass_fds=(escrever,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escrever)
    numero = b""
    with os.fdopen(ler, "rb") as f:
        while not numero.endswith(b"\n"):
            c = f.read(1)
            if not c:
                proc.kill()
                raise RuntimeError("Xvfb did not start")
            numero += c
    return proc, ":" + numero.decode().strip()


def _barramento(env):
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return proc, proc.stdout.readline().strip()


def _fim(proc, grupo=True):
    try:
        (os.killpg if grupo else os.kill)(proc.pid, signal.SIGTERM)
        proc.wait(timeout=3)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            (os.killpg if grupo else os.kill)(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def ambiente(home, display):
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith(("XDG_", "WAYLAND_")) or k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                               "XAUTHORITY", "SESSION_MANAGER"))}
    env.update(HOME=home, DISPLAY=display, NO_AT_BRIDGE="1", GTK_A11Y="none")
    for var, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"), ("XDG_RUNTIME_DIR", "run")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], mode=0o700, exist_ok=True)
    sem_atualizacoes(env)
    return env


def sem_atualizacoes(env):
    """Turns the update check off in the profile: a program started without
    --automation would otherwise ask the release feed on the network."""
    dados = os.path.join(env["XDG_DATA_HOME"], "app.kelvaro.viewer")
    os.makedirs(dados, mode=0o700, exist_ok=True)
    with open(os.path.join(dados, "prefs.json"), "w") as f:
        f.write('{"verificar_atualizacoes": false}')


def uma_vez(tela, display, argv, env, menu, quieto, intervalo, limite, log, foto=None):
    """One run; answers its figures in seconds and MiB, and a note when a
    stage did not come."""
    barramento, endereco = _barramento(env)
    env = dict(env, DBUS_SESSION_BUS_ADDRESS=endereco)
    r = {"window_s": None, "first_paint_s": None, "settled_s": None, "peak_pss_mib": None, "cpu_s": None,
         "note": None}
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=env["HOME"], stdout=log, stderr=log, start_new_session=True)
    arvore = Arvore(proc.pid)
    try:
        while True:
            agora = time.monotonic() - t0
            if tela.janelas(arvore.pids()):
                r["window_s"] = agora
                break
            if proc.poll() is not None or agora > limite:
                r["note"] = "no window (exit %s)" % proc.returncode if proc.poll() is not None else "no window"
                return r
            time.sleep(0.005)
        anterior, ultima_mudanca, cpu_na_mudanca = None, None, 0.0
        while True:
            agora = time.monotonic() - t0
            pids = arvore.pids()
            grab = tela.capturar()
            regioes = [(x, y + menu, w, h - menu) for x, y, w, h in tela.janelas(pids)]
            vazia = all(uniforme(grab, g) for g in regioes)
            if not vazia and r["first_paint_s"] is None:
                r["first_paint_s"] = agora
            if mudou(anterior, grab):
                ultima_mudanca, cpu_na_mudanca = agora, arvore.cpu_total()
            anterior = grab
            calmo = agora - ultima_mudanca
            if (not vazia and calmo >= quieto
                    and arvore.cpu_total() - cpu_na_mudanca <= 0.25 * calmo):
                r["settled_s"] = ultima_mudanca
                break
            if proc.poll() is not None:
                r["note"] = "exited (%s) before settling" % proc.returncode
                break
            if agora > limite:
                r["note"] = "not settled in %.0f s" % limite
                break
            time.sleep(max(0.0, intervalo - (time.monotonic() - t0 - agora)))
        if foto:
            subprocess.run(["import", "-display", display, "-window", "root", foto], check=False)
    finally:
        _fim(proc)
        arvore.encerrar()
        r["cpu_s"] = arvore.cpu_total()
        r["peak_pss_mib"] = arvore.pico_pss / 1024 if arvore.pico_pss else None
        _fim(barramento, grupo=False)
    return r


class Sessao:
    """One program's Xvfb and fresh HOME, kept over several runs so that runs
    of two programs can alternate: `uma()` is one run. `extra` is added to the
    program's environment."""

    def __init__(self, argv, arquivo=None, menu=0, quieto=2.0, intervalo=0.025, limite=60.0,
                 tela="1600x900x24", fotos=None, rotulo="", extra=None):
        self.menu, self.quieto, self.intervalo, self.limite = menu, quieto, intervalo, limite
        self.fotos, self.rotulo, self.feitas = fotos, rotulo, 0
        self.xvfb, self.display = _xvfb(tela)
        self.home = tempfile.mkdtemp(prefix="kl-bench-home.")
        self.x = None
        self.log = None
        try:
            for _ in range(200):
                try:
                    self.x = Tela(self.display)
                    break
                except RuntimeError:
                    time.sleep(0.05)
            if self.x is None:
                raise RuntimeError("cannot open display " + self.display)
            self.env = dict(ambiente(self.home, self.display), **(extra or {}))
            self.argv = list(argv) + ([os.path.abspath(arquivo)] if arquivo else [])
            self.log = open(os.path.join(self.home, "saida.log"), "ab")
        except BaseException:
            self.fechar()
            raise

    def uma(self, foto=True):
        """One run; `foto` False keeps no picture (a warm-up)."""
        caminho = None
        if self.fotos and foto:
            os.makedirs(self.fotos, exist_ok=True)
            caminho = os.path.join(self.fotos, "%s-%d.png" % (self.rotulo.replace(" ", "_") or "run", self.feitas))
            self.feitas += 1
        return uma_vez(self.x, self.display, self.argv, self.env, self.menu, self.quieto, self.intervalo,
                       self.limite, self.log, caminho)

    def fechar(self):
        if self.log:
            self.log.close()
        if self.x:
            self.x.fechar()
        _fim(self.xvfb, grupo=False)
        shutil.rmtree(self.home, ignore_errors=True)


def medir_alternados(programas, rodadas=5, aquecimento=1, menu=0, quieto=2.0, intervalo=0.025, limite=60.0,
                     tela="1600x900x24", fotos=None):
    """Several programs, one run of each in turn (the warm-ups too), so that
    a load that comes and goes falls on all of them alike. `programas` holds
    (label, argv, file or None, extra environment or None); each has its own
    Sessao, shared by its warm-up and timed runs. Answers the timed runs by
    label, in the order given."""
    sessoes = []
    try:
        for rotulo, argv, arquivo, extra in programas:
            sessoes.append(Sessao(argv, arquivo, menu, quieto, intervalo, limite, tela, fotos, rotulo, extra))
        for _ in range(aquecimento):
            for s in sessoes:
                s.uma(foto=False)
        corridas = {s.rotulo: [] for s in sessoes}
        for _ in range(rodadas):
            for s in sessoes:
                corridas[s.rotulo].append(s.uma())
        return corridas
    finally:
        for s in sessoes:
            s.fechar()


def medir(argv, arquivo=None, rodadas=5, aquecimento=1, menu=0, quieto=2.0, intervalo=0.025, limite=60.0,
          tela="1600x900x24", fotos=None, rotulo=""):
    """Warm-up runs, then `rodadas` timed runs of `argv` (with `arquivo`
    appended); answers the timed runs' figures."""
    return medir_alternados([(rotulo, argv, arquivo, None)], rodadas, aquecimento, menu, quieto, intervalo, limite,
                            tela, fotos)[rotulo]


# ---------------------------------------------------------------------------
# Key to painted screen, seen by the X server

_xdano = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
_xteste = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_xdano.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_xdano.XDamageCreate.restype = ctypes.c_ulong
_xdano.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_xdano.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
_xdano.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xteste.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
DANO_NAO_VAZIO = 3  # XDamageReportNonEmpty


class Teclado(Tela):
    """Keys pressed through the X server's test extension into the focused
    window, and the server's damage reports on `janela` (a window id), the
    frame reaching the screen however the program composes it. Times are the
    wall clock's, the one a page's clock is read against."""

    def __init__(self, janela, display=None):
        super().__init__(display or os.environ["DISPLAY"])
        self.dano = None
        base, erro = ctypes.c_int(), ctypes.c_int()
        if not _xdano.XDamageQueryExtension(self.d, ctypes.byref(base), ctypes.byref(erro)):
            super().fechar()
            raise RuntimeError("the X server has no DAMAGE extension")
        self.tipo = base.value  # XDamageNotify is the extension's first event
        self.dano = _xdano.XDamageCreate(self.d, int(janela), DANO_NAO_VAZIO)
        self.ev = (ctypes.c_long * 24)()  # an XEvent
        _x11.XSync(self.d, 0)

    def _danos(self, ate):
        """The times of the damage reports until `ate` (monotonic)."""
        vistos = []
        fd = _x11.XConnectionNumber(self.d)
        while True:
            while _x11.XPending(self.d):
                _x11.XNextEvent(self.d, ctypes.byref(self.ev))
                if ctypes.cast(self.ev, ctypes.POINTER(ctypes.c_int))[0] == self.tipo:
                    vistos.append(time.time())
                    # Emptied, so that the next change reports again.
                    _xdano.XDamageSubtract(self.d, self.dano, 0, 0)
                    _x11.XFlush(self.d)
            resta = ate - time.monotonic()
            if resta <= 0:
                return vistos
            select.select([fd], [], [], resta)

    def digitar(self, tecla, n, intervalo, pintou, prazo=60.0):
        """Presses `tecla` (a key name, or a list of them taken in turn) `n`
        times, `intervalo` seconds apart, each released half-way, and listens
        on until `pintou()` says every key was painted (`prazo` seconds at
        most); answers the presses' times and the damage reports'."""
        nomes = [tecla] if isinstance(tecla, str) else list(tecla)
        codigos = [_x11.XKeysymToKeycode(self.d, _x11.XStringToKeysym(t.encode())) for t in nomes]
        _xdano.XDamageSubtract(self.d, self.dano, 0, 0)
        self._danos(time.monotonic() + 0.05)
        prensas, danos = [], []
        proxima = time.monotonic()
        for i in range(n):
            codigo = codigos[i % len(codigos)]
            danos += self._danos(proxima)
            t = time.monotonic()
            prensas.append(time.time())
            _xteste.XTestFakeKeyEvent(self.d, codigo, 1, 0)
            _x11.XFlush(self.d)
            danos += self._danos(t + intervalo / 2)
            _xteste.XTestFakeKeyEvent(self.d, codigo, 0, 0)
            _x11.XFlush(self.d)
            proxima = t + intervalo
        fim = time.monotonic() + prazo
        while not pintou() and time.monotonic() < fim:
            danos += self._danos(time.monotonic() + 0.25)
        # The frame painted last reaches the screen after the page's frame.
        danos += self._danos(time.monotonic() + 1.0)
        return prensas, danos

    def fechar(self):
        if self.dano is not None:
            _xdano.XDamageDestroy(self.d, self.dano)
        super().fechar()
