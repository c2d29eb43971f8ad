// Message catalogs and the page's translation. This is the root module of the
// page: it imports nothing, and every module that shows text imports tr from
// here, so the texts exist before anything asks for them.
//
// Exactly two languages. A third one falling back to English key by key
// would put half a translation on screen, which reads worse than the whole
// interface in the other language.

const pt = {
  'head.open': 'Abrir',
  'head.openFolder': 'Abrir pasta',
  'head.zoom': 'Zoom',
  'head.zoom.out': 'Diminuir o zoom',
  'head.zoom.in': 'Aumentar o zoom',
  'head.zoom.value': 'Nível de zoom',
  'head.zoom.hint': 'Digite um valor de 60 a 200. ⌘0 volta a 100%.',
  'head.find': 'Buscar (⌘F)',
  'head.print': 'Imprimir (⌘P)',

  'settings.open': 'Preferências',
  'settings.title': 'Preferências',
  'settings.cats': 'Categorias',
  'settings.cat.appearance': 'Aparência',
  'settings.cat.reading': 'Leitura',
  'settings.cat.files': 'Arquivos',
  'settings.cat.system': 'Sistema',
  'settings.cat.updates': 'Atualizações',
  'settings.cat.print': 'Impressão',
  'settings.cat.shortcuts': 'Atalhos',
  'settings.cat.help': 'Ajuda',
  'settings.theme': 'Tema',
  'settings.theme.system': 'Sistema',
  'settings.theme.light': 'Claro',
  'settings.theme.dark': 'Escuro',
  'settings.codeTheme': 'Tema do código',
  'settings.codeTheme.auto': 'Automático',
  'settings.wrap': 'Quebrar linhas longas',
  'settings.wrap.title': 'Linhas de código mais largas que a janela continuam na linha de baixo',
  'settings.images': 'Mostrar imagens',
  'settings.images.title': 'Exibe as imagens locais citadas nos documentos Markdown',
  'settings.linkUrl': 'Links da web clicáveis',
  'settings.linkUrl.title': 'Links para endereços da web abrem no navegador do sistema',
  'settings.linkFile': 'Links para arquivos clicáveis',
  'settings.linkFile.title': 'Links para outros arquivos abrem em uma aba nova',
  'settings.outline': 'Mostrar sumário',
  'settings.outline.title': 'Exibe ao lado do documento a lista de títulos do Markdown',
  'settings.openTarget': 'Abrir arquivos em',
  'settings.openTarget.tab': 'Nova aba',
  'settings.openTarget.window': 'Nova janela',
  'settings.closeOnLastTab': 'Fechar a janela com a última aba',
  'settings.closeOnLastTab.title': 'Fechar a última aba fecha também a janela',
  'settings.quitOnLastClose': 'Sair ao fechar a última janela',
  'settings.quitOnLastClose.title': 'Quando a última janela fecha, o Kelvaro encerra',
  'settings.login': 'Abrir ao entrar no sistema',
  'settings.login.title': 'O Kelvaro abre sozinho quando você entra na sua conta',
  'settings.loginMinimized': 'Abrir minimizado',
  'settings.loginMinimized.title': 'Ao abrir na entrada do sistema, a janela começa minimizada',
  'settings.dock': 'Manter no Dock',
  'settings.dock.title': 'Mantém o ícone do Kelvaro no Dock mesmo sem janelas abertas',
  'settings.menubar': 'Ícone na barra de menus',
  'settings.menubar.title': 'Mostra o Kelvaro na barra de menus do sistema',
  'settings.assoc': 'Abrir com o Kelvaro',
  'settings.assoc.hint': 'Tipos de arquivo que o sistema entrega ao Kelvaro num duplo clique.',
  'settings.printMargin': 'Margem (mm)',
  'settings.printSize': 'Papel',
  'settings.printSize.letter': 'Carta',
  'settings.printOrient': 'Orientação',
  'settings.printOrient.portrait': 'Retrato',
  'settings.printOrient.landscape': 'Paisagem',
  'settings.print.auto': 'Automático',
  'settings.printName': 'Nome do arquivo no cabeçalho',
  'settings.printPath': 'Caminho do arquivo no cabeçalho',
  'settings.printStamp': 'Data da impressão no rodapé',
  'settings.printPage': 'Número da página',
  'settings.printPage.title': 'Escreve “Página N de T” no rodapé de cada folha',
  'settings.treeFiles': 'Mostrar arquivos na árvore',
  'settings.treeFiles.title': 'Além das pastas, a árvore lista os arquivos de cada pasta',
  'settings.treeOpen': 'Abrir a árvore com a pasta',
  'settings.treeOpen.title': 'Ao abrir uma pasta, a árvore de pastas aparece sozinha',
  'settings.version': 'Versão',
  'settings.updateCheck': 'Verificar atualizações',
  'settings.updateCheck.hint':
    'Uma vez por dia o Kelvaro pergunta ao site kelvaro.app se há versão nova. Nada sobre os seus arquivos vai junto. Desligado, ele só verifica quando você pede.',
  'settings.updateAuto': 'Instalar atualizações sozinho',
  'settings.updateNotify': 'Avisar quando houver versão nova',
  'settings.edit.enable': 'Permitir edição rápida',
  'settings.edit.enableHint':
    'Edite o arquivo aberto sem sair do Kelvaro. As alterações só vão para o disco quando você salva.',
  'settings.edit.deniedLine':
    'Arquivos de sistema, credenciais e configurações do terminal nunca são editados aqui.',
  'settings.edit.seeList': 'Ver a lista',
  'settings.edit.backups': 'Abrir a pasta de cópias de segurança',
  'settings.editor.title': 'Editor externo',
  'settings.editor.other': 'Escolher outro…',
  'settings.editor.ask': 'Perguntar qual editor usar',
  'settings.editor.project': 'Abrir a pasta do projeto junto',
  'settings.editor.refresh': 'Procurar de novo',
  'settings.editor.test': 'Testar',

  'editor.popover.none': 'Nenhum editor conhecido foi encontrado neste computador',
  'updates.checkNow': 'Verificar agora',
  'marks.clearAll': 'Apagar todas as marcações…',
  'marks.includeAll': 'Incluir as marcações de todas as abas',
  'marks.footer': 'As marcações ficam guardadas neste computador, não dentro do arquivo.',
  'manual.open': 'Manual do Kelvaro',

  'shortcuts.title': 'Atalhos de teclado',
  'shortcuts.hint': 'No campo de busca, digite <code>:123</code> para ir à linha 123.',
  'shortcuts.nativeNote':
    'Atalhos marcados com <span class="sc-native">☰</span> vêm do menu do aplicativo e não são editados nesta lista.',
  'shortcuts.reset': 'Restaurar os padrões',

  'tree.nav': 'Árvore de pastas',
  'tree.title': 'Pastas',
  'tree.hide': 'Esconder a árvore',
  'tree.show': 'Mostrar a árvore',
  'tree.sort': 'Ordenar e filtrar',

  'treeFind.title': 'Ordenar e filtrar a árvore',
  'treeFind.sort': 'Ordenar por',
  'treeFind.sortName': 'Nome (A–Z)',
  'treeFind.sortNameDesc': 'Nome (Z–A)',
  'treeFind.sortExt': 'Extensão',
  'treeFind.onlyDirs': 'Só pastas',
  'treeFind.clear': 'Limpar o filtro',
  'treeFind.close': 'Fechar',

  'drop.aria': 'Abrir arquivos',
  'drop.title': 'Solte um arquivo aqui',
  'drop.body':
    'ou <strong>clique para escolher</strong> um do disco.<br><code>.md</code> · <code>.json</code> · <code>.txt</code> · <code>.js</code> e <button type="button" class="link-in-text" id="formatsLink" aria-haspopup="dialog">outros formatos</button> de texto/código.',
  'drop.overlay': 'Solte para abrir',

  'formats.title': 'Formatos suportados',
  'formats.close': 'Fechar',
  'formats.hint':
    'Arquivos sem extensão abrem pelo nome. Variantes (.env.local) e extensões fora da lista também abrem: só não abre o que não é texto.',

  'outline.title': 'Sumário',
  'outline.nav': 'Sumário do documento',
  'outline.show': 'Mostrar o sumário',
  'outline.hide': 'Esconder o sumário',

  'find.placeholder': 'Buscar…',
  'find.aria': 'Texto a buscar',
  'find.prev': 'Ocorrência anterior',
  'find.next': 'Próxima ocorrência',
  'find.close': 'Fechar a busca',
  'find.secFiles': 'Arquivos',
  'find.secTabs': 'Abas abertas',
  'find.secDoc': 'Neste documento',
  'find.imgOut': 'Trechos fora da busca',

  'recents.title': 'Abertos recentemente',
  'recents.clear': 'Limpar',

  'err.title': 'Não consegui abrir',
  'err.openWith': 'Falha ao abrir o arquivo enviado pelo sistema: {erro}',
  'err.openMissing': 'Não foi possível abrir “{nome}”: arquivo não encontrado.',
  'err.openBadName': 'Não foi possível abrir “{nome}”: o nome tem caracteres que o sistema não suporta.',
  'err.openMissingMany': 'Não foi possível abrir {n} arquivos: não encontrados ({nomes}).',
  'err.openBadNameMany':
    'Não foi possível abrir {n} arquivos: os nomes têm caracteres que o sistema não suporta ({nomes}).',
  'err.openMore': '{nomes} e mais {k}',
};

const en = {
  'head.open': 'Open',
  'head.openFolder': 'Open folder',
  'head.zoom': 'Zoom',
  'head.zoom.out': 'Zoom out',
  'head.zoom.in': 'Zoom in',
  'head.zoom.value': 'Zoom level',
  'head.zoom.hint': 'Type a value from 60 to 200. ⌘0 returns to 100%.',
  'head.find': 'Search (⌘F)',
  'head.print': 'Print (⌘P)',

  'settings.open': 'Preferences',
  'settings.title': 'Preferences',
  'settings.cats': 'Categories',
  'settings.cat.appearance': 'Appearance',
  'settings.cat.reading': 'Reading',
  'settings.cat.files': 'Files',
  'settings.cat.system': 'System',
  'settings.cat.updates': 'Updates',
  'settings.cat.print': 'Printing',
  'settings.cat.shortcuts': 'Shortcuts',
  'settings.cat.help': 'Help',
  'settings.theme': 'Theme',
  'settings.theme.system': 'System',
  'settings.theme.light': 'Light',
  'settings.theme.dark': 'Dark',
  'settings.codeTheme': 'Code theme',
  'settings.codeTheme.auto': 'Automatic',
  'settings.wrap': 'Wrap long lines',
  'settings.wrap.title': 'Code lines wider than the window continue on the next line',
  'settings.images': 'Show images',
  'settings.images.title': 'Shows the local images referenced by Markdown documents',
  'settings.linkUrl': 'Clickable web links',
  'settings.linkUrl.title': 'Links to web addresses open in the system browser',
  'settings.linkFile': 'Clickable file links',
  'settings.linkFile.title': 'Links to other files open in a new tab',
  'settings.outline': 'Show outline',
  'settings.outline.title': 'Shows the list of Markdown headings beside the document',
  'settings.openTarget': 'Open files in',
  'settings.openTarget.tab': 'New tab',
  'settings.openTarget.window': 'New window',
  'settings.closeOnLastTab': 'Close the window with the last tab',
  'settings.closeOnLastTab.title': 'Closing the last tab also closes the window',
  'settings.quitOnLastClose': 'Quit when the last window closes',
  'settings.quitOnLastClose.title': 'When the last window closes, Kelvaro quits',
  'settings.login': 'Open at login',
  'settings.login.title': 'Kelvaro opens on its own when you log in',
  'settings.loginMinimized': 'Open minimized',
  'settings.loginMinimized.title': 'When opened at login, the window starts minimized',
  'settings.dock': 'Keep in the Dock',
  'settings.dock.title': 'Keeps the Kelvaro icon in the Dock even with no windows open',
  'settings.menubar': 'Menu bar icon',
  'settings.menubar.title': 'Shows Kelvaro in the system menu bar',
  'settings.assoc': 'Open with Kelvaro',
  'settings.assoc.hint': 'File types the system hands to Kelvaro on a double click.',
  'settings.printMargin': 'Margin (mm)',
  'settings.printSize': 'Paper',
  'settings.printSize.letter': 'Letter',
  'settings.printOrient': 'Orientation',
  'settings.printOrient.portrait': 'Portrait',
  'settings.printOrient.landscape': 'Landscape',
  'settings.print.auto': 'Automatic',
  'settings.printName': 'File name in the header',
  'settings.printPath': 'File path in the header',
  'settings.printStamp': 'Print date in the footer',
  'settings.printPage': 'Page numbers',
  'settings.printPage.title': 'Writes “Page N of T” in the footer of every sheet',
  'settings.treeFiles': 'Show files in the tree',
  'settings.treeFiles.title': 'Besides folders, the tree lists the files in each folder',
  'settings.treeOpen': 'Open the tree with a folder',
  'settings.treeOpen.title': 'When a folder is opened, the folder tree shows up on its own',
  'settings.version': 'Version',
  'settings.updateCheck': 'Check for updates',
  'settings.updateCheck.hint':
    'Once a day Kelvaro asks kelvaro.app whether there is a new version. Nothing about your files goes along. When off, it checks only when you ask.',
  'settings.updateAuto': 'Install updates automatically',
  'settings.updateNotify': 'Notify me of new versions',
  'settings.edit.enable': 'Allow quick edit',
  'settings.edit.enableHint': 'Edit the open file without leaving Kelvaro. Changes reach the disk only when you save.',
  'settings.edit.deniedLine': 'System files, credentials and shell settings are never edited here.',
  'settings.edit.seeList': 'See the list',
  'settings.edit.backups': 'Open the backups folder',
  'settings.editor.title': 'External editor',
  'settings.editor.other': 'Choose another…',
  'settings.editor.ask': 'Ask which editor to use',
  'settings.editor.project': 'Open the project folder too',
  'settings.editor.refresh': 'Search again',
  'settings.editor.test': 'Test',

  'editor.popover.none': 'No known editor was found on this computer',
  'updates.checkNow': 'Check now',
  'marks.clearAll': 'Delete all marks…',
  'marks.includeAll': 'Include marks from all tabs',
  'marks.footer': 'Marks are stored on this computer, not inside the file.',
  'manual.open': 'Kelvaro Manual',

  'shortcuts.title': 'Keyboard shortcuts',
  'shortcuts.hint': 'In the search field, type <code>:123</code> to jump to line 123.',
  'shortcuts.nativeNote':
    'Shortcuts marked <span class="sc-native">☰</span> come from the application menu and are not edited in this list.',
  'shortcuts.reset': 'Restore defaults',

  'tree.nav': 'Folder tree',
  'tree.title': 'Folders',
  'tree.hide': 'Hide the tree',
  'tree.show': 'Show the tree',
  'tree.sort': 'Sort and filter',

  'treeFind.title': 'Sort and filter the tree',
  'treeFind.sort': 'Sort by',
  'treeFind.sortName': 'Name (A–Z)',
  'treeFind.sortNameDesc': 'Name (Z–A)',
  'treeFind.sortExt': 'Extension',
  'treeFind.onlyDirs': 'Folders only',
  'treeFind.clear': 'Clear the filter',
  'treeFind.close': 'Close',

  'drop.aria': 'Open files',
  'drop.title': 'Drop a file here',
  'drop.body':
    'or <strong>click to choose</strong> one from disk.<br><code>.md</code> · <code>.json</code> · <code>.txt</code> · <code>.js</code> and <button type="button" class="link-in-text" id="formatsLink" aria-haspopup="dialog">other formats</button> of text/code.',
  'drop.overlay': 'Drop to open',

  'formats.title': 'Supported formats',
  'formats.close': 'Close',
  'formats.hint':
    'Files without an extension open by name. Variants (.env.local) and extensions outside the list open too: only non-text files stay out.',

  'outline.title': 'Outline',
  'outline.nav': 'Document outline',
  'outline.show': 'Show the outline',
  'outline.hide': 'Hide the outline',

  'find.placeholder': 'Search…',
  'find.aria': 'Text to search',
  'find.prev': 'Previous match',
  'find.next': 'Next match',
  'find.close': 'Close search',
  'find.secFiles': 'Files',
  'find.secTabs': 'Open tabs',
  'find.secDoc': 'In this document',
  'find.imgOut': 'Snippets left out of the search',

  'recents.title': 'Recently opened',
  'recents.clear': 'Clear',

  'err.title': 'Could not open',
  'err.openWith': 'Failed to open the file sent by the system: {erro}',
  'err.openMissing': 'Couldn’t open “{nome}”: file not found.',
  'err.openBadName': 'Couldn’t open “{nome}”: the name has characters the system doesn’t support.',
  'err.openMissingMany': 'Couldn’t open {n} files: not found ({nomes}).',
  'err.openBadNameMany': 'Couldn’t open {n} files: their names have characters the system doesn’t support ({nomes}).',
  'err.openMore': '{nomes} and {k} more',
};

export const I18N = { pt, en };

function idiomaDaPagina() {
  if (typeof navigator === 'undefined') return 'en';
  const n = navigator;
  return String(n.language || n.userLanguage || (n.languages && n.languages[0]) || 'en');
}

export const I18N_LOCALE = idiomaDaPagina().toLowerCase().startsWith('pt') ? 'pt' : 'en';
export const I18N_NUM = I18N_LOCALE === 'pt' ? 'pt-BR' : 'en-US';

function plataforma() {
  if (typeof navigator === 'undefined') return { plat: '', ua: '' };
  return { plat: String(navigator.platform || ''), ua: String(navigator.userAgent || '') };
}

const { plat, ua } = plataforma();
export const PLATAFORMA_MAC = /Mac|iPhone|iPad|iPod/.test(plat || ua);
export const PLATAFORMA_WINDOWS = /^Win/.test(plat) || ua.includes('Windows');

const NOMES_DOS_MODIFICADORES = { '⌘': 'Ctrl', '⌃': 'Ctrl', '⌥': 'Alt', '⇧': 'Shift' };

// The catalogs and the shortcut table keep the macOS symbols on every
// platform, so a shortcut the user recorded stays valid everywhere; elsewhere
// they are spelled out on output. A run of symbols takes the key that follows
// it (⌘⇧L → Ctrl+Shift+L) unless that is a space or closing punctuation.
export function teclasDaPlataforma(s) {
  const texto = String(s);
  if (PLATAFORMA_MAC || !/[⌘⌃⌥⇧]/.test(texto)) return texto;
  return texto.replace(/([⌘⌃⌥⇧]+)([^\s,.;:)])?/gu, (_, mods, tecla) => {
    const partes = Array.from(mods, (m) => NOMES_DOS_MODIFICADORES[m]);
    if (tecla) partes.push(tecla);
    return partes.join('+');
  });
}

function textoDaChave(chave) {
  const catalogo = I18N[I18N_LOCALE] || I18N.en;
  if (Object.hasOwn(catalogo, chave)) return catalogo[chave];
  if (Object.hasOwn(I18N.en, chave)) return I18N.en[chave];
  return null;
}

export function temChaveI18n(chave) {
  return textoDaChave(chave) !== null;
}

// One pass over the template: a value is inserted once and never scanned
// again, so a file called "{k}.md" stays "{k}.md" whatever else is passed.
// A missing key shows its own name, so that the fault is visible on screen.
export function tr(chave, params) {
  const modelo = textoDaChave(chave);
  if (modelo === null) return String(chave);
  const texto = teclasDaPlataforma(modelo);
  if (!params) return texto;
  return texto.replace(/\{([A-Za-z_][A-Za-z0-9_]*)\}/g, (inteiro, nome) =>
    Object.hasOwn(params, nome) && params[nome] !== undefined && params[nome] !== null
      ? String(params[nome])
      : inteiro,
  );
}

// One formatter for the page's life: a locale conversion per call builds a
// new formatter each time, and nf runs once per foldable line.
const FORMATADOR = new Intl.NumberFormat(I18N_NUM);

export function nf(n) {
  return FORMATADOR.format(n);
}

function cadaElemento(raiz, seletor, fn) {
  if (raiz.nodeType === 1 && raiz.matches(seletor)) fn(raiz);
  raiz.querySelectorAll(seletor).forEach(fn);
}

export function applyI18n(root) {
  if (typeof document === 'undefined') return;
  const raiz = root || document;
  cadaElemento(raiz, '[data-i18n]', (el) => {
    el.textContent = tr(el.getAttribute('data-i18n'));
  });
  // Markup is written only for keys of our own catalogs; an attribute that
  // came from anywhere else can never inject it.
  cadaElemento(raiz, '[data-i18n-html]', (el) => {
    const chave = el.getAttribute('data-i18n-html');
    if (temChaveI18n(chave)) el.innerHTML = tr(chave);
    else el.textContent = chave;
  });
  cadaElemento(raiz, '[data-i18n-attr]', (el) => {
    for (const par of el.getAttribute('data-i18n-attr').split(';')) {
      const i = par.indexOf(':');
      if (i < 0) continue;
      const atributo = par.slice(0, i).trim();
      const chave = par.slice(i + 1).trim();
      if (atributo && chave) el.setAttribute(atributo, tr(chave));
    }
  });
  document.documentElement.lang = I18N_LOCALE === 'pt' ? 'pt-BR' : 'en';
}

applyI18n();
