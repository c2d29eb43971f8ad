// Message catalogs and the page's translation. This is the root module of the
// page: it imports nothing, and every module that shows text imports tr from
// here, so the texts exist before anything asks for them.
//
// Exactly two languages. A third one falling back to English key by key
// would put half a translation on screen, which reads worse than the whole
// interface in the other language.
//
// The texts keep the macOS modifier symbols (⌘ ⌃ ⌥ ⇧) on every platform;
// teclasDaPlataforma spells them out where they mean nothing to the user.

function catalogoPt() {
  return {
    'doc.title': '{nome} — Kelvaro',
    'doc.stats': '{linhas} linhas · {chars} caracteres',
    'doc.stats.l1': '1 linha · {chars} caracteres',
    'doc.stats.c1': '{linhas} linhas · 1 caractere',
    'doc.stats.l1c1': '1 linha · 1 caractere',
    'doc.lossy': 'decodificação com perdas — o arquivo não é UTF-8 válido',
    'doc.encoding': 'codificação {enc}',
    'doc.pastCeiling': 'O arquivo passou do limite de 25 MB ({mb} MB): esta vista mostra como ele estava com {linhas} linhas ({tamanho}) e não o acompanha mais',
    'doc.pastCeiling.l1': 'O arquivo passou do limite de 25 MB ({mb} MB): esta vista mostra como ele estava com 1 linha ({tamanho}) e não o acompanha mais',
    'doc.source': 'Código',
    'doc.preview': 'Visualizar',

    'settings.open': 'Configurações',
    'settings.title': 'Configurações',
    'settings.theme': 'Tema',
    'settings.theme.system': 'Sistema',
    'settings.theme.light': 'Claro',
    'settings.theme.dark': 'Escuro',
    'settings.codeTheme': 'Tema do código',
    'settings.codeTheme.auto': 'Igual ao app',
    'settings.wrap': 'Quebrar linhas longas',
    'settings.wrap.title': 'Quebrar linhas longas em vez de rolar na horizontal',
    'settings.images': 'Mostrar imagens',
    'settings.images.title': 'Mostrar a imagem no lugar da referência, quando o arquivo estiver no alcance',
    'settings.linkUrl': 'Habilitar URL',
    'settings.linkUrl.title': 'Deixar http:// e https:// clicáveis, abrindo no navegador do sistema',
    'settings.linkFile': 'Habilitar link em tags',
    'settings.linkFile.title':
      'Deixar caminho de arquivo clicável, abrindo no Kelvaro conforme "abrir arquivos em"',
    'settings.outline': 'Abrir o sumário por padrão',
    'settings.outline.title': 'Deixar o sumário aberto ao abrir um documento que tenha um',
    'settings.openTarget': 'Abrir arquivos em',
    'settings.openTarget.tab': 'Nova aba',
    'settings.openTarget.window': 'Nova janela',
    'settings.closeOnLastTab': 'Fechar a janela ao fechar a última aba',
    'settings.closeOnLastTab.title':
      'Ligado, fechar a última aba fecha a janela em vez de voltar à tela inicial. Desligado, a janela continua aberta, pronta para o próximo arquivo.',
    'settings.quitOnLastClose': 'Encerrar ao fechar a última janela',
    'settings.quitOnLastClose.title':
      'Ligado, fechar a última janela encerra o Kelvaro. Desligado, ele continua aberto no Dock.',
    'settings.quitOnLastClose.failed': 'Não deu para gravar a preferência: {erro}',
    'settings.login': 'Abrir no login',
    'settings.login.title': 'Abre o Kelvaro automaticamente ao entrar no Mac.',
    'settings.loginMinimized': 'Abrir minimizado no login',
    'settings.loginMinimized.title':
      'Ligado, a abertura automática do login deixa a janela minimizada no Dock. Abrindo o Kelvaro pelo Finder ou por um arquivo, a janela aparece normalmente.',
    'settings.login.title.win': 'Abre o Kelvaro automaticamente ao entrar no Windows.',
    'settings.loginMinimized.title.win':
      'Ligado, a abertura automática do login traz a janela já minimizada na barra de tarefas. Abrindo o Kelvaro pelo menu Iniciar ou por um arquivo, a janela aparece normalmente.',
    'settings.login.title.linux': 'Abre o Kelvaro automaticamente ao entrar na sessão.',
    'settings.loginMinimized.title.linux':
      'Ligado, a abertura automática do login traz a janela já minimizada. Abrindo o Kelvaro pelo menu de aplicativos ou por um arquivo, a janela aparece normalmente.',
    'settings.dock': 'Manter no Dock',
    'settings.dock.title': 'Mostra o ícone do Kelvaro no Dock enquanto ele está aberto.',
    'settings.assoc': 'Abrir por padrão',
    'settings.assoc.hint': 'Tipos de arquivo que o sistema abre com o Kelvaro num duplo clique.',
    'settings.menubar': 'Manter na barra de menus',
    'settings.menubar.title': 'Mostra o ícone do Kelvaro na barra de menus enquanto ele está aberto.',
    'settings.printMargin': 'Margem de impressão (mm)',
    'settings.printSize': 'Papel',
    'settings.printSize.letter': 'Carta',
    'settings.printOrient': 'Orientação',
    'settings.printOrient.portrait': 'Retrato',
    'settings.printOrient.landscape': 'Paisagem',
    'settings.print.auto': 'Auto',
    'settings.printName': 'Imprimir nome do arquivo',
    'settings.printPath': 'Imprimir caminho do arquivo',
    'settings.printStamp': 'Imprimir carimbo com data e hora',
    'settings.printPage': 'Imprimir número da página',
    'settings.printPage.title':
      'Numeração real do papel, contada pelo sistema na hora de imprimir. No navegador da web ela não aparece.',
    'settings.cats': 'Categorias das preferências',
    'settings.cat.appearance': 'Aparência',
    'settings.cat.reading': 'Leitura',
    'settings.cat.files': 'Arquivos',
    'settings.cat.system': 'Sistema',
    'settings.cat.print': 'Impressão',
    'settings.cat.help': 'Ajuda',
    'settings.treeFiles': 'Listar arquivos avulsos na lateral',
    'settings.treeOpen': 'Abrir a lista de arquivos por padrão',
    'settings.treeOpen.title': 'O « da própria lista e a orelha » na borda gravam a mesma escolha.',
    'settings.cat.shortcuts': 'Atalhos',
    'settings.version': 'Versão',
    'settings.cat.updates': 'Atualizações',
    'settings.updateCheck': 'Verificar atualizações',
    'settings.updateCheck.hint':
      'Uma vez por dia, o Kelvaro consulta o site kelvaro.app para saber se há uma versão nova. Nada sobre os seus arquivos vai junto. Desligado, ele só procura se você pedir.',
    'settings.updateNeedsCheck': 'Depende de “Verificar atualizações”, que está desligado.',
    'settings.updateAuto': 'Instalar atualizações automaticamente',
    'settings.updateAuto.hint': 'Baixa as versões novas sozinho e as instala quando o Kelvaro é fechado.',
    'settings.updateAuto.hintOnClose':
      'O Kelvaro baixa as versões novas sozinho e as instala quando você o fecha, sem interromper o que está aberto.',
    'settings.updateAuto.hintSite': 'Nesta instalação, a versão nova é baixada pelo site.',
    'settings.updateNotify': 'Avisar sobre atualizações',
    'settings.updateNotify.hintAuto': 'Mostra um aviso na janela quando o Kelvaro for atualizado.',
    'settings.updateNotify.hintManual':
      'Mostra um aviso na janela quando houver uma versão nova. No aviso, dá para instalar na hora.',
    'settings.updateNotify.hintSite':
      'Mostra um aviso na janela quando houver uma versão nova, com o link para baixá-la.',
    'settings.treeFiles.title':
      'Vale quando nenhuma pasta está aberta. Com uma pasta aberta, a lista lateral aparece de qualquer forma.',
    'settings.edit.enable': 'Permitir editar arquivos neste app',
    'settings.edit.enableHint':
      'O Kelvaro continua sendo um visualizador. Com isto ligado, o botão Editar fica ativo no documento',
    'settings.edit.deniedLine': 'Alguns arquivos nunca são editáveis aqui, por segurança.',
    'settings.edit.seeList': 'Ver lista',
    'settings.edit.backups': 'Abrir pasta de cópias de segurança',
    'settings.editor.title': 'Editor de código',
    'settings.editor.opensAtLine': 'Abre na linha: {sim}',
    'settings.editor.yes': 'sim',
    'settings.editor.no': 'não',
    'settings.editor.other': 'Escolher outro app…',
    'settings.editor.ask': 'Perguntar sempre',
    'settings.editor.project': 'Ao abrir no editor, abrir o projeto quando houver',
    'settings.editor.refresh': 'Procurar editores de novo',
    'settings.editor.test': 'Testar o editor',

    'tabs.full': '{n}/{teto}',
    'tabs.full.title':
      'Limite de {teto} abas atingido. Feche uma aba para abrir outro arquivo — nenhuma aba aberta é fechada sozinha.',
    'tabs.list': 'Arquivos abertos',
    'tabs.prev': 'Abas anteriores',
    'tabs.next': 'Próximas abas',
    'tabs.close': 'Fechar {nome}',
    'tabs.reload': 'Atualizar {nome} do disco',
    'tabs.limit': '{n} arquivo(s) não aberto(s) — limite de {teto} abas. Feche abas para abrir mais.',

    'thumb.on': 'Ligado',
    'thumb.off': 'Desligado',

    'fmt.md': 'Markdown',
    'fmt.markdown': 'Markdown',
    'fmt.mdx': 'MDX',
    'fmt.rst': 'reStructuredText',
    'fmt.adoc': 'AsciiDoc',
    'fmt.txt': 'Texto simples',
    'fmt.log': 'Log',
    'fmt.csv': 'CSV',
    'fmt.tsv': 'TSV',
    'fmt.diff': 'Diff',
    'fmt.patch': 'Patch',
    'fmt.json': 'JSON',
    'fmt.pdf': 'um PDF',
    'fmt.img': 'uma imagem {ext}',
    'fmt.zip': 'um arquivo compactado ({ext})',
    'fmt.office': 'um documento de escritório ({ext})',
    'fmt.audio': 'um arquivo de áudio ({ext})',
    'fmt.video': 'um vídeo ({ext})',
    'fmt.font': 'uma fonte ({ext})',
    'fmt.db': 'um banco de dados ({ext})',
    'fmt.exe': 'um executável ({ext})',
    'fmt.disk': 'uma imagem de disco ({ext})',

    'print.stamp': 'Impresso com Kelvaro em {data}',
    'print.page': 'Página {n} de {total}',
    'print.failed': 'Não foi possível imprimir: {erro}',

    'head.open': 'Abrir arquivo',
    'head.openFolder': 'Abrir pasta',
    'head.zoom': 'Zoom',
    'head.zoom.out': 'Diminuir zoom',
    'head.zoom.in': 'Aumentar zoom',
    'head.zoom.value': 'Nível de zoom em porcentagem',
    'head.zoom.hint': 'Digite um valor de 60 a 200. ⌘0 volta a 100%.',
    'head.find': 'Buscar (⌘F)',
    'head.print': 'Imprimir (⌘P)',

    'tree.nav': 'Arquivos e pastas abertos',
    'tree.title': 'Arquivos',
    'tree.hide': 'Recolher a lista de arquivos',
    'tree.show': 'Mostrar a lista de arquivos',
    'tree.sort': 'Ordenar e filtrar arquivos',
    'tree.files': 'Arquivos',
    'tree.folders': 'Pastas',
    'tree.loading': 'carregando…',
    'tree.more': 'mostrar mais ({n})',
    'tree.nameNotUtf8': 'Este nome não é UTF-8 válido: o Kelvaro não consegue abri-lo.',

    'updates.status.unknown': 'Você está na versão {v}.',
    'updates.status.checking': 'Verificando…',
    'updates.status.upToDate': 'Você está na versão mais recente ({v}).',
    'updates.status.available': 'Versão {v} disponível',
    'updates.status.downloading': 'Baixando a versão {v}…',
    'updates.status.installed': 'Versão {v} instalada. Ela vale na próxima vez que o Kelvaro abrir.',
    'updates.status.ready': 'Versão {v} baixada. Ela será instalada quando o Kelvaro for fechado.',
    'updates.status.failed': 'Não foi possível verificar agora. O Kelvaro tenta de novo mais tarde.',
    'updates.lastCheck': 'Última verificação: {data}',
    'updates.never': 'Ainda não verificado',
    'updates.checkNow': 'Verificar agora',
    'updates.install': 'Instalar',
    'updates.download': 'Baixar no site',
    'updates.restart': 'Reiniciar agora',
    'updates.dismiss': 'Fechar aviso',
    'updates.banner': 'Atualização do Kelvaro',
    'updates.banner.available': 'A versão {v} do Kelvaro está disponível.',
    'updates.banner.installed': 'A versão {v} foi instalada e vale na próxima abertura.',
    'updates.banner.ready': 'A versão {v} foi baixada e será instalada ao fechar o Kelvaro.',
    'updates.banner.updated': 'Atualizado para a versão {v}.',
    'updates.failed': 'Não deu para instalar a atualização: {erro}',

    'ctx.expand': 'Expandir',
    'ctx.collapse': 'Recolher',
    'ctx.closeFolder': 'Fechar pasta',
    'ctx.folderToWindow': 'Abrir pasta em nova janela',
    'ctx.dictionary': 'Procurar no dicionário',
    'ctx.searchWeb': 'Pesquisar na Web por "{trecho}"',
    'ctx.searchWebOff': 'Pesquisar na Web',
    'ctx.copy': 'Copiar',
    'ctx.selectAll': 'Selecionar tudo',
    'ctx.find': 'Buscar no arquivo…',
    'ctx.reloadDisk': 'Recarregar do disco',
    'ctx.copyPath': 'Copiar caminho',
    'ctx.reveal': 'Mostrar no Finder',
    'ctx.reveal.win': 'Mostrar no Explorador de Arquivos',
    'ctx.reveal.linux': 'Mostrar no gerenciador de arquivos',
    'ctx.closeTab': 'Fechar aba',
    'ctx.closeOthers': 'Fechar as outras abas',
    'ctx.tabToWindow': 'Mover aba para nova janela',
    'ctx.newWindow': 'Nova janela',

    'treeFind.title': 'Ordenar arquivos',
    'treeFind.sort': 'Ordenar por',
    'treeFind.sortName': 'Nome (A-Z)',
    'treeFind.sortNameDesc': 'Nome (Z-A)',
    'treeFind.sortExt': 'Tipo de arquivo',
    'treeFind.onlyDirs': 'Só pastas',
    'treeFind.clear': 'Limpar',
    'treeFind.close': 'Fechar',
    'treeFind.hits': '{n} de {total} em exibição',

    'drop.aria': 'Abrir arquivos',
    'drop.title': 'Solte um arquivo aqui',
    'drop.body':
      'ou <strong>clique para escolher</strong> um do disco.<br><code>.md</code> · <code>.json</code> · <code>.txt</code> · <code>.js</code> e <button type="button" class="link-in-text" id="formatsLink" aria-haspopup="dialog">outros formatos</button> de texto/código.',
    'drop.overlay': 'Solte para abrir',

    'formats.title': 'Formatos suportados',
    'formats.count': '{n} extensões reconhecidas',
    'formats.close': 'Fechar',
    'formats.hint':
      'Arquivos sem extensão abrem pelo nome. Variantes (.env.local) e extensões fora da lista também abrem: só não abre o que não é texto.',

    'outline.title': 'Sumário',
    'outline.nav': 'Sumário do documento',
    'outline.show': 'Mostrar o sumário',
    'outline.hide': 'Recolher o sumário',

    'find.placeholder': 'Buscar arquivos e no texto…',
    'find.aria': 'Buscar arquivos e no texto',
    'find.prev': 'Resultado anterior',
    'find.next': 'Próximo resultado',
    'find.close': 'Fechar busca',
    'find.none': '0 resultados',
    'find.secFiles': 'Arquivos',
    'find.secTabs': 'Em outras abas',
    'find.secDoc': 'No documento',
    'find.ofTotal': '{n} de {total}',
    'find.tabHits.one': '1 ocorrência',
    'find.tabHits.many': '{n} ocorrências',
    'find.diskCapped':
      'A varredura do disco parou no limite — pode haver mais arquivos. Refine o termo para estreitar a busca.',
    'find.line': 'linha {n}',
    'find.nth': 'ocorrência {n}',
    'find.imgOut': 'Trechos fora da busca',
    'find.imgOut.one':
      '1 trecho virou figura e está fora da busca e da cópia — clique para mostrar a referência escrita',
    'find.imgOut.many':
      '{n} trechos viraram figura e estão fora da busca e da cópia — clique para mostrar a referência escrita',

    'copy.copy': 'Copiar',
    'copy.copied': 'Copiado ✓',
    'copy.selection': 'Copiar seleção',

    'json.invalid': '⚠️ JSON inválido ({erro}) — exibindo conteúdo bruto.',

    'fold.expand': 'Expandir {n} linha(s)',
    'fold.collapse': 'Recolher {n} linha(s)',
    'fold.toggleAria': 'Dobrar bloco',
    'fold.allCollapse': 'Recolher tudo',
    'fold.allExpand': 'Expandir tudo',
    'fold.allCollapseTitle': 'Recolher os {n} blocos do arquivo',
    'fold.allExpandTitle': 'Expandir os {n} blocos do arquivo',
    'fold.jsonKeys': '{n} chaves',
    'fold.jsonKeyOne': '1 chave',
    'fold.jsonItems': '{n} itens',
    'fold.jsonItemOne': '1 item',

    'preview.sandbox.native':
      ' Sob a política de segurança do app, script embutido no arquivo também não executa.',
    'preview.of': 'Visualização de {nome}',
    'preview.sandbox':
      'Renderizado em <code>&lt;iframe sandbox&gt;</code> sem <code>allow-same-origin</code>: o conteúdo do arquivo não alcança o Kelvaro.',
    'preview.cssSample': 'Amostra com o CSS aplicado',

    'picker.textAndCode': 'Texto e código',

    'badge.text': 'texto',

    'reload.gone':
      '{nome} não está mais acessível — a atualização automática parou. Use ⟳ para tentar de novo.',

    'recents.title': 'Abertos recentemente',
    'recents.clear': 'Limpar',

    'shortcuts.title': 'Atalhos de teclado',
    'shortcuts.close': 'Fechar',
    'shortcuts.hint': 'No campo de busca, digite <code>:123</code> para ir à linha 123.',
    'shortcuts.open': 'Abrir arquivo',
    'shortcuts.find': 'Buscar arquivos e no texto',
    'shortcuts.findNext': 'Próxima ocorrência (⇧ para a anterior)',
    'shortcuts.closeTab': 'Fechar a aba atual',
    'shortcuts.reload': 'Recarregar do disco',
    'shortcuts.theme': 'Alternar claro e escuro',
    'shortcuts.zoomIn': 'Aumentar o zoom',
    'shortcuts.zoomOut': 'Diminuir o zoom',
    'shortcuts.zoomReset': 'Zoom em 100%',
    'shortcuts.nextTab': 'Próxima aba',
    'shortcuts.prevTab': 'Aba anterior',
    'shortcuts.esc': 'Fechar busca, sumário ou diálogo aberto',
    'shortcuts.print': 'Imprimir o arquivo',
    'shortcuts.tabN': 'Ir para a aba 1 a 9',
    'shortcuts.images': 'Mostrar ou ocultar imagens',
    'shortcuts.urls': 'Habilitar ou desabilitar URLs',
    'shortcuts.fileLinks': 'Habilitar ou desabilitar links de arquivo',
    'shortcuts.wrap': 'Quebrar linhas longas',
    'shortcuts.outline': 'Mostrar ou ocultar o sumário',
    'shortcuts.preview': 'Alternar entre código e visualização',
    'shortcuts.foldAll': 'Recolher ou expandir todos os blocos',
    'shortcuts.openInEditor': 'Abrir no editor',
    'shortcuts.markLines': 'Marcar linhas',
    'shortcuts.save': 'Salvar',
    'shortcuts.editHere': 'Editar no app',
    'shortcuts.edit': 'Editar',
    'shortcuts.editAria': 'Editar o atalho de: {o}',
    'shortcuts.capturing': 'Pressione a combinação…',
    'shortcuts.reset': 'Restaurar padrões',
    'shortcuts.native': 'Definido no menu do sistema',
    'shortcuts.nativeNote':
      'Atalhos marcados com <span class="sc-native">☰</span> vêm do menu do aplicativo e não são editados nesta lista.',
    'shortcuts.conflict': 'Essa combinação já é de: {o}',
    'shortcuts.needModifier': 'Use ⌘, ⌃ ou ⌥ junto com a tecla.',
    'shortcuts.needModifier.pc': 'Use Ctrl ou Alt junto com a tecla.',
    'shortcuts.changed': 'Atalho alterado.',
    'shortcuts.wasReset': 'Atalhos restaurados ao padrão.',

    'marks.popover.title': 'Marcar linhas {ini}–{fim}',
    'marks.popover.titleOne': 'Marcar linha {n}',
    'marks.popover.editTitle': 'Editar marcação das linhas {ini}–{fim}',
    'marks.popover.editTitleOne': 'Editar marcação da linha {n}',
    'marks.popover.lines': 'Linhas',
    'marks.popover.note': 'Nota',
    'marks.popover.suggestion': 'Sugestão (opcional)',
    'marks.popover.sensitive': 'Sugestões não ficam disponíveis em arquivos sensíveis',
    'marks.popover.cancel': 'Cancelar',
    'marks.popover.save': 'Salvar',
    'marks.tooBig': 'Marcações não estão disponíveis em arquivos com mais de 20 000 linhas.',
    'marks.diskFull': 'Não foi possível guardar a marcação (disco cheio). Ela some ao fechar o app.',
    'marks.saveFailed': 'Não foi possível guardar a marcação ({erro}).',
    'marks.noAnswer': 'sem resposta',
    'marks.barAriaOne': 'Linha {n} marcada: {nota}',
    'marks.barAriaMany': 'Linhas {ini}–{fim} marcadas: {nota}',
    'marks.tipOne': 'Linha {n}',
    'marks.tipMany': 'Linhas {ini}–{fim}',
    'marks.tipOneNoNote': 'Linha {n} marcada',
    'marks.tipManyNoNote': 'Linhas {ini}–{fim} marcadas',
    'marks.tipMore': 'e mais {n} marcação(ões) aqui',
    'marks.ctxEdit': 'Editar marcação',
    'marks.saveToEdit': 'Salve o arquivo para editar a marcação',
    'marks.foldContains': 'contém {n} marcações',
    'marks.tab': 'Marcações ({n})',
    'marks.tabOrphans': 'Marcações ({n} · {k} não localizada(s))',
    'marks.listLabel': 'Marcações',
    'marks.hasSuggestion': 'sugestão',
    'marks.orphans.title': 'Não localizadas',
    'marks.orphans.hint': 'Selecione as linhas novas e clique em Reposicionar',
    'marks.reposition': 'Reposicionar',
    'marks.delete': 'Apagar',
    'marks.edit': 'Editar',
    'marks.editAriaOne': 'Editar marcação da linha {n}',
    'marks.editAriaMany': 'Editar marcação das linhas {ini}–{fim}',
    'marks.deleteAriaOne': 'Apagar marcação da linha {n}',
    'marks.deleteAriaMany': 'Apagar marcação das linhas {ini}–{fim}',
    'marks.partialOne': 'Linha {n} marcada neste bloco (linhas {bIni}–{bFim})',
    'marks.partialMany': 'Linhas {ini}–{fim} marcadas neste bloco (linhas {bIni}–{bFim})',
    'marks.button': 'Marcar',
    'marks.saveToMark': 'Salve para marcar',
    'marks.saveAndMark': 'Salvar e marcar',
    'marks.button.title': 'Marcar linhas ({atalho})',
    'marks.button.unavailable': 'Marcar só funciona no app, com um arquivo aberto do disco',
    'marks.added': 'Marcação adicionada',
    'marks.orphansAfterReload': '{n} marcações não localizadas após recarga',
    'marks.empty':
      'Nenhuma marcação neste arquivo. Selecione linhas no gutter e use **Marcar linhas…** ou {atalho}',
    'marks.footer': 'As marcações ficam neste computador',
    'marks.deleted': 'Marcação apagada',
    'marks.undo': 'Desfazer',
    'marks.copyList': 'Copiar como lista',
    'marks.copyAI': 'Copiar para IA',
    'marks.exportPatch': 'Exportar .patch',
    'marks.includeAll': 'Incluir todos os arquivos abertos',
    'marks.nothingToExport': 'Nenhuma sugestão ancorada para exportar',
    'marks.listOrphan': '[não localizada]',
    'marks.listSuggestion': 'sugestão:',
    'marks.listOriginal': 'Trecho original',
    'marks.aiHeader':
      'Revise os arquivos abaixo e aplique os pontos indicados. Os números de linha são os atuais.',
    'marks.aiMarked': '← marcado',
    'marks.aiSuggestion': 'Sugestão:',
    'marks.copied': 'Copiado para a área de transferência',
    'marks.patchExcluded': '{n} sugestões não foram incluídas porque o trecho original mudou',
    'marks.patchFolderMode': 'Aplicar com `patch -p1` dentro de {pasta}',
    'marks.patchSaved': '.patch salvo em {caminho}',
    'marks.patchEncoding':
      'O .patch não foi gerado: a sugestão tem caracteres que a codificação do arquivo não representa.',
    'marks.patchFailed': 'Não foi possível exportar o .patch: {erro}',
    'marks.corrupt':
      'O índice de marcações estava ilegível e foi guardado de lado; este arquivo começa sem marcações.',
    'marks.indexRebuilt':
      'O índice de marcações estava ilegível e foi guardado de lado; ele foi refeito a partir das marcações guardadas.',
    'marks.adopt': 'Este arquivo parece ser `{antigo}`, que tem {n} marcações.',
    'marks.adopt.yes': 'Trazer as marcações',
    'marks.adopt.no': 'Ignorar',
    'marks.replaced':
      'Este arquivo parece ter sido trocado por outro: só {k} de {n} marcações foram localizadas. Atualizar as marcações guardadas?',
    'marks.replaced.yes': 'Atualizar',
    'marks.replaced.no': 'Manter como estão',
    'marks.jsonReformatted':
      'JSON é exibido reformatado e as linhas da tela não são as do arquivo: marcações não podem ser criadas nem mostradas nesta vista.',
    'marks.clearAll': 'Apagar todas as marcações',

    'edit.button': 'Editar',
    'edit.done': 'Concluir',
    'edit.opening': 'Abrindo…',
    'edit.done.title': 'Sair da edição (Esc)',
    'edit.save': 'Salvar',
    'edit.save.title': 'Salvar as alterações e continuar editando ({atalho})',
    'edit.discard.title': 'Descartar as alterações e sair da edição',
    'edit.discarded': 'Alterações descartadas',
    'edit.exitDirty': 'Alterações não salvas — use Salvar ({atalho}) ou Cancelar',
    'edit.saved': 'Salvo',
    'edit.unsaved': 'Não salvo',
    'edit.print.unsaved': 'não salvo',
    'edit.outlineOff': 'Sumário indisponível durante a edição',
    'edit.nothingToSave': 'Nada a salvar',
    'edit.limit': 'Muitas gravações seguidas — tente de novo em {n} s',
    'edit.denied.hint': 'Arquivo protegido — o Kelvaro não edita este arquivo',
    'edit.alreadyElsewhere': 'Este arquivo já está em edição em outra janela.',
    'edit.failed': 'Não foi possível editar este arquivo ({erro}).',
    'edit.saveFailed': 'Não foi possível salvar ({erro}).',
    'edit.goThere': 'Ir para lá',
    'edit.cancel': 'Cancelar',
    'edit.denied.why': 'Por quê?',
    'edit.denied.body':
      'Por segurança, o Kelvaro nunca edita arquivos de inicialização do terminal (`.zshrc`, `.bashrc`…), credenciais (`~/.ssh`, `~/.gnupg`, `~/.aws`, `.netrc`) nem o interior de `.git`, `.hg`, `.svn` e `node_modules/.bin`. Um documento malicioso que explorasse o app poderia usar esses arquivos para executar comandos ou roubar acessos. Para alterá-lo, use Abrir no editor.',
    'edit.denied.openEditor': 'Abrir no editor',
    'edit.jsonSource': 'Editando o arquivo original, não a vista formatada',
    'edit.blocked.decode':
      'Este arquivo tem bytes que não puderam ser decodificados. Editar no app o alteraria.',
    'edit.blocked.size': 'Arquivo maior que 25 MB não pode ser editado no app.',
    'edit.blocked.readonly': 'O arquivo é somente leitura.',
    'edit.cloudNotDownloaded': 'Arquivo na nuvem ainda não baixado',
    'edit.saveTimeout': 'A gravação não respondeu em {n} s — o arquivo pode não ter sido salvo. Tente de novo.',
    'edit.noMap': 'O caractere “{c}” não pode ser gravado em {enc} sem alterar bytes.',
    'edit.saveAsUtf8': 'Salvar como UTF-8',
    'edit.close.title': 'Salvar as alterações em {nome}?',
    'edit.close.save': 'Salvar',
    'edit.close.discard': 'Descartar',
    'edit.quit.title': '{n} arquivos têm alterações não salvas.',
    'edit.quit.titleOne': '1 arquivo tem alterações não salvas.',
    'edit.quit.review': 'Revisar…',
    'edit.quit.discardAll': 'Descartar todos',
    'edit.moveBlocked': 'Salve antes de mover',
    'edit.conflict.banner': 'O arquivo mudou no disco',
    'edit.conflict.seeDiff': 'Ver diferenças',
    'edit.conflict.reloadDiscard': 'Recarregar e descartar',
    'edit.conflict.continue': 'Continuar',
    'edit.conflict.dialog': 'O arquivo mudou no disco.',
    'edit.conflict.compare': 'Comparar',
    'edit.conflict.overwrite': 'Sobrescrever',
    'edit.diff.tabName': '{nome} (diferenças)',
    'edit.diff.overwrite': 'Sobrescrever',
    'edit.diff.cancel': 'Cancelar',
    'edit.diff.actions': 'Diferenças entre o disco e o editor',
    'edit.diff.none': 'O disco e o editor têm o mesmo texto',
    'edit.eolMixed': 'O arquivo mistura fins de linha. Salvar vai uniformizar para LF ({n} linhas mudam).',
    'edit.eolMixed.save': 'Salvar assim',
    'edit.deleted': 'O arquivo foi apagado do disco.',
    'edit.deleted.save': 'Salvar mesmo assim',
    'edit.moved': 'O arquivo foi movido ou apagado',
    'edit.moved.saveTo': 'Salvar em…',
    'edit.moved.discard': 'Descartar',
    'edit.draft.offer': 'Há alterações não salvas de {data}.',
    'edit.draft.offerNamed': 'Há alterações não salvas em {nome}, de {data}.',
    'edit.draft.discarded': 'Há um texto descartado de {data}.',
    'edit.draft.discardedNamed': 'Há um texto descartado para {nome}, de {data}.',
    'edit.draft.recover': 'Recuperar',
    'edit.draft.discard': 'Descartar',
    'edit.draft.delete': 'Apagar',
    'edit.draft.conflict': 'O arquivo mudou desde o rascunho',
    'edit.draft.sensitive': 'Recuperação automática desligada para este tipo de arquivo',
    'edit.draft.full':
      'A pasta de rascunhos está cheia: as alterações deste arquivo não estão protegidas contra uma falha. Salve para não perdê-las.',
    'edit.cm.completions': 'Sugestões',
    'edit.cm.foldLine': 'Dobrar linha',
    'edit.cm.unfoldLine': 'Desdobrar linha',
    'edit.cm.foldedLines': 'Linhas dobradas',
    'edit.cm.unfoldedLines': 'Linhas desdobradas',
    'edit.cm.foldedCode': 'código dobrado',
    'edit.cm.unfold': 'desdobrar',
    'edit.cm.controlChar': 'Caractere de controle',
    'edit.cm.selectionDeleted': 'Seleção apagada',
    'edit.cm.to': 'até',
    'edit.cm.close': 'fechar',

    'editor.dirty.title': 'Este arquivo tem alterações não salvas',
    'editor.dirty.saveOpen': 'Salvar e abrir no {nome}',
    'editor.dirty.openNoSave': 'Abrir sem salvar',
    'editor.dirty.cancel': 'Cancelar',
    'editor.open': 'Abrir no {nome}',
    'editor.openNone': 'Abrir no editor…',
    'editor.openHereLine': 'Abrir no {nome} nesta linha',
    'editor.popover.title': 'Abrir em qual editor?',
    'editor.popover.other': 'Escolher outro app…',
    'editor.popover.always': 'Perguntar sempre',
    'editor.popover.cancel': 'Cancelar',
    'editor.popover.open': 'Abrir',
    'editor.popover.none': 'Nenhum editor conhecido foi encontrado neste computador',
    'editor.opened': 'Aberto no {nome} · Trocar em Preferências › Arquivos',
    'editor.notFound': 'O {nome} não foi encontrado neste computador.',
    'editor.choose': 'Escolher editor…',
    'editor.launchFailed': 'Não foi possível abrir o {nome} ({erro}).',
    'editor.chooseOther': 'Escolher outro…',
    'editor.fileGone': 'O arquivo não está mais em {caminho}.',
    'editor.badPath':
      'O sistema não deixa entregar {caminho} a outro programa: o caminho tem bytes que não formam um nome válido.',
    'editor.bigFile': 'Arquivo grande: aberto no início',
    'editor.jsonStart': 'JSON é exibido reformatado; o editor abre no início',
    'editor.flatpak': 'Editor em Flatpak: pode não ter acesso a esta pasta',
    'editor.failed': 'Não foi possível abrir no editor.',

    'manual.open': 'Manual do Kelvaro',
    'manual.fileName': 'Manual do Kelvaro.md',
    'manual.failed': 'Não deu para abrir o manual.',

    'big.opening': 'Abrindo {nome}…',
    'big.openingMany': 'Abrindo {n} arquivos…',
    'big.lineCut': 'mais {n} caracteres nesta linha — clique para ver',
    'big.noHighlight': 'realce desligado (mais de {n} linhas)',
    'big.noHighlightBytes': 'realce desligado (acima de {kb} KB)',
    'big.noHighlightSlow': 'realce desligado (lento demais para este texto)',
    'big.noJsonFormat': 'JSON não formatado ({mb} MB)',
    'big.noJsonDepth': 'JSON não formatado: aninhado em {n} níveis',
    'big.noMarkdownFormat': 'Markdown não formatado ({mb} MB)',
    'big.noMarkdown': 'Markdown não formatado: aninhado fundo demais — exibindo o texto-fonte',
    'big.noMarkdownBlock': 'Markdown não formatado: um parágrafo grande demais — exibindo o texto-fonte',
    'big.noMarkdownTable': 'Markdown não formatado: uma tabela grande demais — exibindo o texto-fonte',
    'big.noMarkdownNesting': 'Markdown não formatado: linhas demais aninhadas fundo em listas ou citações — exibindo o texto-fonte',
    'big.noMarkdownEmphasis': 'Markdown não formatado: marcas de ênfase (* ou _) demais para parear — exibindo o texto-fonte',
    'big.noMarkdownStrike': 'Markdown não formatado: marcas de tachado (~) demais para parear — exibindo o texto-fonte',
    'big.cutLines': '{n} linha(s) cortada(s) em {cols} colunas',
    'big.lineCutLoading': 'carregando…',
    'big.plainMode': 'modo simples: {n} linhas (sem numeração, dobra, realce nem links)',
    'big.cutFile': 'exibindo as primeiras {n} de {total} linhas',
    'big.noLineJump': 'Ir para a linha não funciona no modo simples: este arquivo abriu sem numeração.',

    'img.remote': 'Imagem remota não carregada',
    'img.remote.why':
      'O Kelvaro não busca conteúdo remoto: nada é requisitado ao abrir o arquivo. Origem: {src}',
    'img.local': 'Imagem local não carregada',

    'link.openTab': 'Abrir {alvo} em uma aba nova',
    'link.openBrowser': 'Abrir no navegador do sistema: {alvo}',
    'link.openSystem': 'Abrir no app padrão do sistema: {alvo}',
    'link.noAnchor': 'Não há essa âncora neste documento: {alvo}',
    'link.unsupported': 'O Kelvaro não abre este tipo de link: {alvo}',
    'link.needsDesktop': 'Abrir arquivo vizinho só funciona no app de desktop, onde há acesso ao disco.',
    'link.failed': 'Não deu para abrir: {erro}',

    'window.failed': 'Não deu para abrir a janela: {erro}',
    'window.tabNoPath': 'Esta aba não veio de um arquivo do disco, então não há o que mover.',

    'state.notViewable': 'Formato que o Kelvaro não exibe',
    'state.notViewable.body':
      '{nome} não é texto nem código. Um viewer de texto só mostraria ruído — quem sabe abrir este formato é o app padrão do sistema.',
    'state.notViewable.bodyKnown':
      '{nome} é {formato}. O Kelvaro só exibe texto e código — quem sabe abrir este formato é o app padrão do sistema.',
    'state.openSystem': 'Abrir no app do sistema',

    'err.title': 'Não consegui abrir',
    'err.tooBig': 'Arquivo grande demais ({mb} MB). Limite: 25 MB.',
    'err.dragBridge':
      'A ponte de eventos nativos não está disponível: arrastar e soltar ficará restrito ao botão de abrir.',
    'err.dragSetup': 'Falha ao ligar o arrastar e soltar nativo: {erro}',
    'err.openWith': 'Falha ao abrir o arquivo enviado pelo sistema: {erro}',
    'window.pageRestarted':
      'A página desta janela parou e foi carregada de novo. O que não estava salvo volta do último rascunho, se houver um.',
    'err.openMissing': 'Não foi possível abrir “{nome}”: arquivo não encontrado.',
    'err.openBadName': 'O nome “{nome}” não é UTF-8 válido: o Kelvaro não consegue abri-lo.',
    'err.openMissingMany': 'Não foi possível abrir {n} arquivos: não encontrados ({nomes}).',
    'err.openBadNameMany':
      'Não foi possível abrir {n} arquivos: os nomes não estão em UTF-8 válido ({nomes}).',
    'err.openMore': '{nomes} e mais {k}',
    'err.readEmpty': 'A leitura não devolveu conteúdo.',

    'tokens.vars': 'Variáveis definidas no arquivo',
    'tokens.css': 'Tokens definidos no arquivo',
    'tokens.emptyPre': 'Nenhuma variável {rotulo} declarada neste arquivo.',
    'tokens.emptyCss': 'Nenhuma variável CSS declarada neste arquivo.',
    'tokens.found': '{n} variáveis encontradas (a primeira definição de cada uma).',
    'tokens.localOne': '{n} está declarada dentro de um mixin, função ou bloco de seletor.',
    'tokens.localMany': '{n} estão declaradas dentro de um mixin, função ou bloco de seletor.',
    'tokens.scope': 'interna de um bloco',
    'tokens.noCompile':
      '{rotulo} precisa ser compilado para virar CSS, e a compilação depende dos @import do projeto — que um viewer de um arquivo por vez não tem. Por isso não há amostra renderizada aqui: o que dá para ler sem compilar são as variáveis declaradas.',

    'css.sampleTitle': 'Página de amostra com o CSS aplicado',
    'css.sampleNote':
      'Elementos genéricos sob o CSS do arquivo. Folhas que estilizam apenas classes próprias mudam pouco aqui — a seção de tokens acima é a leitura útil nesses casos.',
    'css.sampleBody':
      '<h1>Título de nível 1</h1><h2>Título de nível 2</h2><h3>Título de nível 3</h3><p>Um parágrafo com <a href="#amostra">um link</a>, <strong>negrito</strong>, <em>itálico</em> e <code>código em linha</code>.</p><section class="kls-sec"><button type="button">Botão</button> <button type="button" class="btn">Botão .btn</button> <button type="button" class="btn btn-primary">Botão .btn-primary</button> <input type="text" placeholder="Campo de texto"> <select><option>Opção 1</option><option>Opção 2</option></select></section><section class="kls-sec"><ul><li>Item de lista</li><li>Outro item</li></ul><ol><li>Primeiro passo</li><li>Segundo passo</li></ol><blockquote>Uma citação em bloco.</blockquote></section><section class="kls-sec"><table><thead><tr><th>Coluna</th><th>Valor</th></tr></thead><tbody><tr><td>Linha 1</td><td>10</td></tr><tr><td>Linha 2</td><td>20</td></tr></tbody></table></section><section class="kls-sec"><pre><code>const saudacao = \'olá\';</code></pre><div class="card"><h3>Cartão</h3><p>Um bloco de classe card.</p></div></section>',
  };
}

function catalogoEn() {
  return {
    'doc.title': '{nome} — Kelvaro',
    'doc.stats': '{linhas} lines · {chars} characters',
    'doc.stats.l1': '1 line · {chars} characters',
    'doc.stats.c1': '{linhas} lines · 1 character',
    'doc.stats.l1c1': '1 line · 1 character',
    'doc.lossy': 'lossy decoding — the file is not valid UTF-8',
    'doc.encoding': '{enc} encoding',
    'doc.pastCeiling': 'The file passed the 25 MB limit ({mb} MB): this view shows it as it was at {linhas} lines ({tamanho}) and no longer follows it',
    'doc.pastCeiling.l1': 'The file passed the 25 MB limit ({mb} MB): this view shows it as it was at 1 line ({tamanho}) and no longer follows it',
    'doc.source': 'Source',
    'doc.preview': 'Preview',

    'settings.open': 'Settings',
    'settings.title': 'Settings',
    'settings.theme': 'Theme',
    'settings.theme.system': 'System',
    'settings.theme.light': 'Light',
    'settings.theme.dark': 'Dark',
    'settings.codeTheme': 'Code theme',
    'settings.codeTheme.auto': 'Same as app',
    'settings.wrap': 'Wrap long lines',
    'settings.wrap.title': 'Wrap long lines instead of scrolling horizontally',
    'settings.images': 'Show images',
    'settings.images.title': 'Show the image in place of the reference, when the file is within reach',
    'settings.linkUrl': 'Enable URLs',
    'settings.linkUrl.title': 'Make http:// and https:// clickable, opening in the system browser',
    'settings.linkFile': 'Enable links in tags',
    'settings.linkFile.title': 'Make file paths clickable, opening in Kelvaro as set in "open files in"',
    'settings.outline': 'Open the outline by default',
    'settings.outline.title': 'Keep the outline open when a document that has one is opened',
    'settings.openTarget': 'Open files in',
    'settings.openTarget.tab': 'New tab',
    'settings.openTarget.window': 'New window',
    'settings.closeOnLastTab': 'Close the window when the last tab closes',
    'settings.closeOnLastTab.title':
      'When on, closing the last tab closes the window instead of going back to the start screen. When off, the window stays open, ready for the next file.',
    'settings.quitOnLastClose': 'Quit when the last window closes',
    'settings.quitOnLastClose.title':
      'When on, closing the last window quits Kelvaro. When off, it stays open in the Dock.',
    'settings.quitOnLastClose.failed': 'Could not save the preference: {erro}',
    'settings.login': 'Open at login',
    'settings.login.title': 'Opens Kelvaro automatically when you log in to your Mac.',
    'settings.loginMinimized': 'Start minimized at login',
    'settings.loginMinimized.title':
      'When on, the automatic login launch keeps the window minimized in the Dock. Opening Kelvaro from the Finder or through a file shows the window normally.',
    'settings.login.title.win': 'Opens Kelvaro automatically when you sign in to Windows.',
    'settings.loginMinimized.title.win':
      'When on, the automatic login launch brings the window up already minimized in the taskbar. Opening Kelvaro from the Start menu or through a file shows the window normally.',
    'settings.login.title.linux': 'Opens Kelvaro automatically when you log in to your session.',
    'settings.loginMinimized.title.linux':
      'When on, the automatic login launch brings the window up already minimized. Opening Kelvaro from the applications menu or through a file shows the window normally.',
    'settings.dock': 'Keep in Dock',
    'settings.dock.title': 'Shows the Kelvaro icon in the Dock while it is open.',
    'settings.assoc': 'Open by default',
    'settings.assoc.hint': 'File types the system opens with Kelvaro on a double click.',
    'settings.menubar': 'Keep in menu bar',
    'settings.menubar.title': 'Shows the Kelvaro icon in the menu bar while it is open.',
    'settings.printMargin': 'Print margin (mm)',
    'settings.printSize': 'Paper',
    'settings.printSize.letter': 'Letter',
    'settings.printOrient': 'Orientation',
    'settings.printOrient.portrait': 'Portrait',
    'settings.printOrient.landscape': 'Landscape',
    'settings.print.auto': 'Auto',
    'settings.printName': 'Print file name',
    'settings.printPath': 'Print file path',
    'settings.printStamp': 'Print date and time stamp',
    'settings.printPage': 'Print page number',
    'settings.printPage.title':
      'Real page numbering, counted by the system at print time. It does not appear in the web browser.',
    'settings.cats': 'Preference categories',
    'settings.cat.appearance': 'Appearance',
    'settings.cat.reading': 'Reading',
    'settings.cat.files': 'Files',
    'settings.cat.system': 'System',
    'settings.cat.print': 'Printing',
    'settings.cat.help': 'Help',
    'settings.treeFiles': 'List loose files in the sidebar',
    'settings.treeOpen': 'Open the file list by default',
    'settings.treeOpen.title': 'The « in the list and the » handle on the edge save the same choice.',
    'settings.cat.shortcuts': 'Shortcuts',
    'settings.version': 'Version',
    'settings.cat.updates': 'Updates',
    'settings.updateCheck': 'Check for updates',
    'settings.updateCheck.hint':
      'Once a day, Kelvaro checks kelvaro.app for a new version. Nothing about your files is sent. When off, it only checks when you ask.',
    'settings.updateNeedsCheck': 'Requires “Check for updates”, which is off.',
    'settings.updateAuto': 'Install updates automatically',
    'settings.updateAuto.hint': 'Downloads new versions on its own and installs them when Kelvaro closes.',
    'settings.updateAuto.hintOnClose':
      'Kelvaro downloads new versions on its own and installs them when you close it, without interrupting what is open.',
    'settings.updateAuto.hintSite': 'On this installation, new versions are downloaded from the website.',
    'settings.updateNotify': 'Notify about updates',
    'settings.updateNotify.hintAuto': 'Shows a notice in the window when Kelvaro has been updated.',
    'settings.updateNotify.hintManual':
      'Shows a notice in the window when a new version is out. You can install it right from the notice.',
    'settings.updateNotify.hintSite':
      'Shows a notice in the window when a new version is out, with the link to download it.',
    'settings.treeFiles.title':
      'Applies when no folder is open. With a folder open, the sidebar shows either way.',
    'settings.edit.enable': 'Allow editing files in this app',
    'settings.edit.enableHint':
      'Kelvaro is still a viewer. With this on, the Edit button is active in the document',
    'settings.edit.deniedLine': 'Some files are never editable here, for safety.',
    'settings.edit.seeList': 'See list',
    'settings.edit.backups': 'Open backups folder',
    'settings.editor.title': 'Code editor',
    'settings.editor.opensAtLine': 'Opens at line: {sim}',
    'settings.editor.yes': 'yes',
    'settings.editor.no': 'no',
    'settings.editor.other': 'Choose another app…',
    'settings.editor.ask': 'Always ask',
    'settings.editor.project': 'When opening in the editor, open the project when there is one',
    'settings.editor.refresh': 'Look for editors again',
    'settings.editor.test': 'Test the editor',

    'tabs.full': '{n}/{teto}',
    'tabs.full.title':
      '{teto}-tab limit reached. Close a tab to open another file — no open tab is ever closed for you.',
    'tabs.list': 'Open files',
    'tabs.prev': 'Previous tabs',
    'tabs.next': 'Next tabs',
    'tabs.close': 'Close {nome}',
    'tabs.reload': 'Reload {nome} from disk',
    'tabs.limit': '{n} file(s) not opened — {teto}-tab limit. Close tabs to open more.',

    'thumb.on': 'On',
    'thumb.off': 'Off',

    'fmt.md': 'Markdown',
    'fmt.markdown': 'Markdown',
    'fmt.mdx': 'MDX',
    'fmt.rst': 'reStructuredText',
    'fmt.adoc': 'AsciiDoc',
    'fmt.txt': 'Plain text',
    'fmt.log': 'Log',
    'fmt.csv': 'CSV',
    'fmt.tsv': 'TSV',
    'fmt.diff': 'Diff',
    'fmt.patch': 'Patch',
    'fmt.json': 'JSON',
    'fmt.pdf': 'a PDF',
    'fmt.img': 'a {ext} image',
    'fmt.zip': 'a compressed archive ({ext})',
    'fmt.office': 'an office document ({ext})',
    'fmt.audio': 'an audio file ({ext})',
    'fmt.video': 'a video ({ext})',
    'fmt.font': 'a font ({ext})',
    'fmt.db': 'a database ({ext})',
    'fmt.exe': 'an executable ({ext})',
    'fmt.disk': 'a disk image ({ext})',

    'print.stamp': 'Printed with Kelvaro on {data}',
    'print.page': 'Page {n} of {total}',
    'print.failed': 'Could not print: {erro}',

    'head.open': 'Open file',
    'head.openFolder': 'Open folder',
    'head.zoom': 'Zoom',
    'head.zoom.out': 'Zoom out',
    'head.zoom.in': 'Zoom in',
    'head.zoom.value': 'Zoom level in percent',
    'head.zoom.hint': 'Type a value from 60 to 200. ⌘0 returns to 100%.',
    'head.find': 'Search (⌘F)',
    'head.print': 'Print (⌘P)',

    'tree.nav': 'Open files and folders',
    'tree.title': 'Files',
    'tree.hide': 'Collapse the file list',
    'tree.show': 'Show the file list',
    'tree.sort': 'Sort and filter files',
    'tree.files': 'Files',
    'tree.folders': 'Folders',
    'tree.loading': 'loading…',
    'tree.more': 'show more ({n})',
    'tree.nameNotUtf8': 'This name is not valid UTF-8: Kelvaro cannot open it.',

    'updates.status.unknown': 'You are on version {v}.',
    'updates.status.checking': 'Checking…',
    'updates.status.upToDate': 'You are on the latest version ({v}).',
    'updates.status.available': 'Version {v} available',
    'updates.status.downloading': 'Downloading version {v}…',
    'updates.status.installed': 'Version {v} installed. It takes effect the next time Kelvaro opens.',
    'updates.status.ready': 'Version {v} downloaded. It will be installed when Kelvaro closes.',
    'updates.status.failed': 'Could not check right now. Kelvaro will try again later.',
    'updates.lastCheck': 'Last checked: {data}',
    'updates.never': 'Not checked yet',
    'updates.checkNow': 'Check now',
    'updates.install': 'Install',
    'updates.download': 'Download from website',
    'updates.restart': 'Restart now',
    'updates.dismiss': 'Dismiss notice',
    'updates.banner': 'Kelvaro update',
    'updates.banner.available': 'Kelvaro {v} is available.',
    'updates.banner.installed': 'Version {v} was installed and takes effect next time the app opens.',
    'updates.banner.ready': 'Version {v} was downloaded and will be installed when Kelvaro closes.',
    'updates.banner.updated': 'Updated to version {v}.',
    'updates.failed': 'Could not install the update: {erro}',

    'ctx.expand': 'Expand',
    'ctx.collapse': 'Collapse',
    'ctx.closeFolder': 'Close folder',
    'ctx.folderToWindow': 'Open folder in new window',
    'ctx.dictionary': 'Look Up in Dictionary',
    'ctx.searchWeb': 'Search the Web for "{trecho}"',
    'ctx.searchWebOff': 'Search the Web',
    'ctx.copy': 'Copy',
    'ctx.selectAll': 'Select all',
    'ctx.find': 'Find in file…',
    'ctx.reloadDisk': 'Reload from disk',
    'ctx.copyPath': 'Copy path',
    'ctx.reveal': 'Show in Finder',
    'ctx.reveal.win': 'Show in File Explorer',
    'ctx.reveal.linux': 'Show in file manager',
    'ctx.closeTab': 'Close tab',
    'ctx.closeOthers': 'Close other tabs',
    'ctx.tabToWindow': 'Move tab to new window',
    'ctx.newWindow': 'New window',

    'treeFind.title': 'Sort files',
    'treeFind.sort': 'Sort by',
    'treeFind.sortName': 'Name (A-Z)',
    'treeFind.sortNameDesc': 'Name (Z-A)',
    'treeFind.sortExt': 'File type',
    'treeFind.onlyDirs': 'Folders only',
    'treeFind.clear': 'Clear',
    'treeFind.close': 'Close',
    'treeFind.hits': '{n} of {total} shown',

    'drop.aria': 'Open files',
    'drop.title': 'Drop a file here',
    'drop.body':
      'or <strong>click to choose</strong> one from disk.<br><code>.md</code> · <code>.json</code> · <code>.txt</code> · <code>.js</code> and <button type="button" class="link-in-text" id="formatsLink" aria-haspopup="dialog">other formats</button> of text/code.',
    'drop.overlay': 'Drop to open',

    'formats.title': 'Supported formats',
    'formats.count': '{n} recognized extensions',
    'formats.close': 'Close',
    'formats.hint':
      'Files without an extension open by name. Variants (.env.local) and extensions outside the list open too: only non-text files stay out.',

    'outline.title': 'Outline',
    'outline.nav': 'Document outline',
    'outline.show': 'Show the outline',
    'outline.hide': 'Collapse the outline',

    'find.placeholder': 'Search files and text…',
    'find.aria': 'Search files and text',
    'find.prev': 'Previous match',
    'find.next': 'Next match',
    'find.close': 'Close search',
    'find.none': '0 results',
    'find.secFiles': 'Files',
    'find.secTabs': 'In other tabs',
    'find.secDoc': 'In document',
    'find.ofTotal': '{n} of {total}',
    'find.tabHits.one': '1 match',
    'find.tabHits.many': '{n} matches',
    'find.diskCapped':
      'The disk scan stopped at its limit — there may be more files. Narrow the term to focus the search.',
    'find.line': 'line {n}',
    'find.nth': 'match {n}',
    'find.imgOut': 'Snippets out of search',
    'find.imgOut.one':
      '1 snippet became an image and is out of search and copy — click to show the written reference',
    'find.imgOut.many':
      '{n} snippets became images and are out of search and copy — click to show the written reference',

    'copy.copy': 'Copy',
    'copy.copied': 'Copied ✓',
    'copy.selection': 'Copy selection',

    'json.invalid': '⚠️ Invalid JSON ({erro}) — showing raw content.',

    'fold.expand': 'Expand {n} line(s)',
    'fold.collapse': 'Collapse {n} line(s)',
    'fold.toggleAria': 'Fold block',
    'fold.allCollapse': 'Collapse all',
    'fold.allExpand': 'Expand all',
    'fold.allCollapseTitle': 'Collapse all {n} blocks in the file',
    'fold.allExpandTitle': 'Expand all {n} blocks in the file',
    'fold.jsonKeys': '{n} keys',
    'fold.jsonKeyOne': '1 key',
    'fold.jsonItems': '{n} items',
    'fold.jsonItemOne': '1 item',

    'preview.sandbox.native':
      ' Under the app security policy, script embedded in the file does not run either.',
    'preview.of': 'Preview of {nome}',
    'preview.sandbox':
      'Rendered in an <code>&lt;iframe sandbox&gt;</code> without <code>allow-same-origin</code>: the file content cannot reach Kelvaro.',
    'preview.cssSample': 'Sample with the CSS applied',

    'picker.textAndCode': 'Text and code',

    'badge.text': 'text',

    'reload.gone': '{nome} is no longer reachable — auto-refresh stopped. Use ⟳ to try again.',

    'recents.title': 'Recently opened',
    'recents.clear': 'Clear',

    'shortcuts.title': 'Keyboard shortcuts',
    'shortcuts.close': 'Close',
    'shortcuts.hint': 'In the search field, type <code>:123</code> to jump to line 123.',
    'shortcuts.open': 'Open file',
    'shortcuts.find': 'Search files and text',
    'shortcuts.findNext': 'Next match (⇧ for previous)',
    'shortcuts.closeTab': 'Close current tab',
    'shortcuts.reload': 'Reload from disk',
    'shortcuts.theme': 'Toggle light and dark',
    'shortcuts.zoomIn': 'Zoom in',
    'shortcuts.zoomOut': 'Zoom out',
    'shortcuts.zoomReset': 'Reset zoom to 100%',
    'shortcuts.nextTab': 'Next tab',
    'shortcuts.prevTab': 'Previous tab',
    'shortcuts.esc': 'Close search, outline or open dialog',
    'shortcuts.print': 'Print the file',
    'shortcuts.tabN': 'Go to tab 1 through 9',
    'shortcuts.images': 'Show or hide images',
    'shortcuts.urls': 'Enable or disable URLs',
    'shortcuts.fileLinks': 'Enable or disable file links',
    'shortcuts.wrap': 'Wrap long lines',
    'shortcuts.outline': 'Show or hide the outline',
    'shortcuts.preview': 'Switch between code and preview',
    'shortcuts.foldAll': 'Collapse or expand all blocks',
    'shortcuts.openInEditor': 'Open in editor',
    'shortcuts.markLines': 'Mark lines',
    'shortcuts.save': 'Save',
    'shortcuts.editHere': 'Edit in app',
    'shortcuts.edit': 'Edit',
    'shortcuts.editAria': 'Edit the shortcut for: {o}',
    'shortcuts.capturing': 'Press the key combination…',
    'shortcuts.reset': 'Restore defaults',
    'shortcuts.native': 'Set in the system menu',
    'shortcuts.nativeNote':
      'Shortcuts marked <span class="sc-native">☰</span> come from the application menu and are not edited in this list.',
    'shortcuts.conflict': 'That combination already belongs to: {o}',
    'shortcuts.needModifier': 'Use ⌘, ⌃ or ⌥ together with the key.',
    'shortcuts.needModifier.pc': 'Use Ctrl or Alt together with the key.',
    'shortcuts.changed': 'Shortcut changed.',
    'shortcuts.wasReset': 'Shortcuts restored to defaults.',

    'marks.popover.title': 'Mark lines {ini}–{fim}',
    'marks.popover.titleOne': 'Mark line {n}',
    'marks.popover.editTitle': 'Edit mark on lines {ini}–{fim}',
    'marks.popover.editTitleOne': 'Edit mark on line {n}',
    'marks.popover.lines': 'Lines',
    'marks.popover.note': 'Note',
    'marks.popover.suggestion': 'Suggestion (optional)',
    'marks.popover.sensitive': 'Suggestions are not available for sensitive files',
    'marks.popover.cancel': 'Cancel',
    'marks.popover.save': 'Save',
    'marks.tooBig': 'Marks are not available in files with more than 20,000 lines.',
    'marks.diskFull': 'Could not save the mark (disk full). It will be lost when the app closes.',
    'marks.saveFailed': 'Could not save the mark ({erro}).',
    'marks.noAnswer': 'no answer',
    'marks.barAriaOne': 'Line {n} marked: {nota}',
    'marks.barAriaMany': 'Lines {ini}–{fim} marked: {nota}',
    'marks.tipOne': 'Line {n}',
    'marks.tipMany': 'Lines {ini}–{fim}',
    'marks.tipOneNoNote': 'Line {n} marked',
    'marks.tipManyNoNote': 'Lines {ini}–{fim} marked',
    'marks.tipMore': 'and {n} more mark(s) here',
    'marks.ctxEdit': 'Edit mark',
    'marks.saveToEdit': 'Save the file to edit the mark',
    'marks.foldContains': 'contains {n} marks',
    'marks.tab': 'Marks ({n})',
    'marks.tabOrphans': 'Marks ({n} · {k} not located)',
    'marks.listLabel': 'Marks',
    'marks.hasSuggestion': 'suggestion',
    'marks.orphans.title': 'Not located',
    'marks.orphans.hint': 'Select the new lines and click Reposition',
    'marks.reposition': 'Reposition',
    'marks.delete': 'Delete',
    'marks.edit': 'Edit',
    'marks.editAriaOne': 'Edit mark on line {n}',
    'marks.editAriaMany': 'Edit mark on lines {ini}–{fim}',
    'marks.deleteAriaOne': 'Delete mark on line {n}',
    'marks.deleteAriaMany': 'Delete mark on lines {ini}–{fim}',
    'marks.partialOne': 'Line {n} marked in this block (lines {bIni}–{bFim})',
    'marks.partialMany': 'Lines {ini}–{fim} marked in this block (lines {bIni}–{bFim})',
    'marks.button': 'Mark',
    'marks.saveToMark': 'Save to mark',
    'marks.saveAndMark': 'Save and mark',
    'marks.button.title': 'Mark lines ({atalho})',
    'marks.button.unavailable': 'Marking only works in the app, with a file opened from disk',
    'marks.added': 'Mark added',
    'marks.orphansAfterReload': '{n} marks not located after reload',
    'marks.empty': 'No marks in this file. Select lines in the gutter and use **Mark lines…** or {atalho}',
    'marks.footer': 'Marks stay on this computer',
    'marks.deleted': 'Mark deleted',
    'marks.undo': 'Undo',
    'marks.copyList': 'Copy as list',
    'marks.copyAI': 'Copy for AI',
    'marks.exportPatch': 'Export .patch',
    'marks.includeAll': 'Include all open files',
    'marks.nothingToExport': 'No anchored suggestion to export',
    'marks.listOrphan': '[not located]',
    'marks.listSuggestion': 'suggestion:',
    'marks.listOriginal': 'Original text',
    'marks.aiHeader': 'Review the files below and apply the points indicated. Line numbers are current.',
    'marks.aiMarked': '← marked',
    'marks.aiSuggestion': 'Suggestion:',
    'marks.copied': 'Copied to the clipboard',
    'marks.patchExcluded': '{n} suggestions were left out because the original text changed',
    'marks.patchFolderMode': 'Apply with `patch -p1` inside {pasta}',
    'marks.patchSaved': '.patch saved to {caminho}',
    'marks.patchEncoding':
      'The .patch was not generated: the suggestion has characters the file’s encoding cannot represent.',
    'marks.patchFailed': 'Could not export the .patch: {erro}',
    'marks.corrupt': 'The marks index was unreadable and was set aside; this file starts without marks.',
    'marks.indexRebuilt': 'The marks index was unreadable and was set aside; it was rebuilt from the stored marks.',
    'marks.adopt': 'This file looks like `{antigo}`, which has {n} marks.',
    'marks.adopt.yes': 'Bring the marks',
    'marks.adopt.no': 'Ignore',
    'marks.replaced':
      'This file seems to have been replaced by another: only {k} of {n} marks were located. Update the stored marks?',
    'marks.replaced.yes': 'Update',
    'marks.replaced.no': 'Keep them as they are',
    'marks.jsonReformatted':
      'JSON is shown reformatted and the lines on screen are not the file’s: marks cannot be created or shown in this view.',
    'marks.clearAll': 'Delete all marks',

    'edit.button': 'Edit',
    'edit.done': 'Done',
    'edit.opening': 'Opening…',
    'edit.done.title': 'Stop editing (Esc)',
    'edit.save': 'Save',
    'edit.save.title': 'Save changes and keep editing ({atalho})',
    'edit.discard.title': 'Discard changes and stop editing',
    'edit.discarded': 'Changes discarded',
    'edit.exitDirty': 'Unsaved changes — use Save ({atalho}) or Cancel',
    'edit.saved': 'Saved',
    'edit.unsaved': 'Unsaved',
    'edit.print.unsaved': 'unsaved',
    'edit.outlineOff': 'Outline unavailable while editing',
    'edit.nothingToSave': 'Nothing to save',
    'edit.limit': 'Too many saves in a row — try again in {n} s',
    'edit.denied.hint': 'Protected file — Kelvaro does not edit this file',
    'edit.alreadyElsewhere': 'This file is already being edited in another window.',
    'edit.failed': 'Could not edit this file ({erro}).',
    'edit.saveFailed': 'Could not save ({erro}).',
    'edit.goThere': 'Go there',
    'edit.cancel': 'Cancel',
    'edit.denied.why': 'Why?',
    'edit.denied.body':
      'For safety, Kelvaro never edits shell startup files (`.zshrc`, `.bashrc`…), credentials (`~/.ssh`, `~/.gnupg`, `~/.aws`, `.netrc`) or the inside of `.git`, `.hg`, `.svn` and `node_modules/.bin`. A malicious document exploiting the app could use those files to run commands or steal access. To change it, use Open in editor.',
    'edit.denied.openEditor': 'Open in editor',
    'edit.jsonSource': 'Editing the original file, not the formatted view',
    'edit.blocked.decode': 'This file has bytes that could not be decoded. Editing in the app would change it.',
    'edit.blocked.size': 'Files over 25 MB cannot be edited in the app.',
    'edit.blocked.readonly': 'The file is read-only.',
    'edit.cloudNotDownloaded': 'Cloud file not yet downloaded',
    'edit.saveTimeout': 'Saving did not respond in {n} s — the file may not have been saved. Try again.',
    'edit.noMap': 'The character “{c}” cannot be saved in {enc} without changing bytes.',
    'edit.saveAsUtf8': 'Save as UTF-8',
    'edit.close.title': 'Save changes to {nome}?',
    'edit.close.save': 'Save',
    'edit.close.discard': 'Discard',
    'edit.quit.title': '{n} files have unsaved changes.',
    'edit.quit.titleOne': '1 file has unsaved changes.',
    'edit.quit.review': 'Review…',
    'edit.quit.discardAll': 'Discard all',
    'edit.moveBlocked': 'Save before moving',
    'edit.conflict.banner': 'The file changed on disk',
    'edit.conflict.seeDiff': 'See differences',
    'edit.conflict.reloadDiscard': 'Reload and discard',
    'edit.conflict.continue': 'Continue',
    'edit.conflict.dialog': 'The file changed on disk.',
    'edit.conflict.compare': 'Compare',
    'edit.conflict.overwrite': 'Overwrite',
    'edit.diff.tabName': '{nome} (differences)',
    'edit.diff.overwrite': 'Overwrite',
    'edit.diff.cancel': 'Cancel',
    'edit.diff.actions': 'Differences between the disk and the editor',
    'edit.diff.none': 'The disk and the editor have the same text',
    'edit.eolMixed': 'The file mixes line endings. Saving will unify to LF ({n} lines change).',
    'edit.eolMixed.save': 'Save anyway',
    'edit.deleted': 'The file was deleted from disk.',
    'edit.deleted.save': 'Save anyway',
    'edit.moved': 'The file was moved or deleted',
    'edit.moved.saveTo': 'Save to…',
    'edit.moved.discard': 'Discard',
    'edit.draft.offer': 'There are unsaved changes from {data}.',
    'edit.draft.offerNamed': 'There are unsaved changes to {nome} from {data}.',
    'edit.draft.discarded': 'There is a discarded text from {data}.',
    'edit.draft.discardedNamed': 'There is a discarded text for {nome} from {data}.',
    'edit.draft.recover': 'Recover',
    'edit.draft.discard': 'Discard',
    'edit.draft.delete': 'Delete',
    'edit.draft.conflict': 'The file changed since the draft',
    'edit.draft.sensitive': 'Automatic recovery is off for this file type',
    'edit.draft.full': 'The drafts folder is full: changes to this file are not protected against a crash. Save to keep them.',
    'edit.cm.completions': 'Completions',
    'edit.cm.foldLine': 'Fold line',
    'edit.cm.unfoldLine': 'Unfold line',
    'edit.cm.foldedLines': 'Folded lines',
    'edit.cm.unfoldedLines': 'Unfolded lines',
    'edit.cm.foldedCode': 'folded code',
    'edit.cm.unfold': 'unfold',
    'edit.cm.controlChar': 'Control character',
    'edit.cm.selectionDeleted': 'Selection deleted',
    'edit.cm.to': 'to',
    'edit.cm.close': 'close',

    'editor.dirty.title': 'This file has unsaved changes',
    'editor.dirty.saveOpen': 'Save and open in {nome}',
    'editor.dirty.openNoSave': 'Open without saving',
    'editor.dirty.cancel': 'Cancel',
    'editor.open': 'Open in {nome}',
    'editor.openNone': 'Open in Editor…',
    'editor.openHereLine': 'Open in {nome} at This Line',
    'editor.popover.title': 'Open in which editor?',
    'editor.popover.other': 'Choose another app…',
    'editor.popover.always': 'Always ask',
    'editor.popover.cancel': 'Cancel',
    'editor.popover.open': 'Open',
    'editor.popover.none': 'No known editor was found on this computer',
    'editor.opened': 'Opened in {nome} · Change in Preferences › Files',
    'editor.notFound': '{nome} was not found on this computer.',
    'editor.choose': 'Choose editor…',
    'editor.launchFailed': 'Could not open {nome} ({erro}).',
    'editor.chooseOther': 'Choose another…',
    'editor.fileGone': 'The file is no longer at {caminho}.',
    'editor.badPath':
      'The system won’t hand {caminho} to another program: the path has bytes that do not form a valid name.',
    'editor.bigFile': 'Large file: opened at the top',
    'editor.jsonStart': 'JSON is shown reformatted; the editor opens at the top',
    'editor.flatpak': 'Flatpak editor: it may not have access to this folder',
    'editor.failed': 'Could not open in the editor.',

    'manual.open': 'Kelvaro Manual',
    'manual.fileName': 'Kelvaro Manual.md',
    'manual.failed': 'Could not open the manual.',

    'big.opening': 'Opening {nome}…',
    'big.openingMany': 'Opening {n} files…',
    'big.lineCut': '{n} more characters on this line — click to show',
    'big.noHighlight': 'highlighting off (more than {n} lines)',
    'big.noHighlightBytes': 'highlighting off (above {kb} KB)',
    'big.noHighlightSlow': 'highlighting off (too slow for this text)',
    'big.noJsonFormat': 'JSON not reformatted ({mb} MB)',
    'big.noJsonDepth': 'JSON not reformatted: nested {n} levels deep',
    'big.noMarkdownFormat': 'Markdown not formatted ({mb} MB)',
    'big.noMarkdown': 'Markdown not formatted: nested too deeply — showing its source',
    'big.noMarkdownBlock': 'Markdown not formatted: a paragraph too large — showing its source',
    'big.noMarkdownTable': 'Markdown not formatted: a table too large — showing its source',
    'big.noMarkdownNesting': 'Markdown not formatted: too many lines nested deeply in lists or quotes — showing its source',
    'big.noMarkdownEmphasis': 'Markdown not formatted: too many emphasis markers (* or _) to pair up — showing its source',
    'big.noMarkdownStrike': 'Markdown not formatted: too many strikethrough markers (~) to pair up — showing its source',
    'big.cutLines': '{n} line(s) cut at {cols} columns',
    'big.lineCutLoading': 'loading…',
    'big.plainMode': 'plain mode: {n} lines (no line numbers, folding, highlighting or links)',
    'big.cutFile': 'showing the first {n} of {total} lines',
    'big.noLineJump': 'Go to line is unavailable in plain mode: this file opened without line numbers.',

    'img.remote': 'Remote image not loaded',
    'img.remote.why':
      'Kelvaro does not fetch remote content: nothing is requested when a file is opened. Source: {src}',
    'img.local': 'Local image not loaded',

    'link.openTab': 'Open {alvo} in a new tab',
    'link.openBrowser': 'Open in the system browser: {alvo}',
    'link.openSystem': 'Open in the default system app: {alvo}',
    'link.noAnchor': 'No such anchor in this document: {alvo}',
    'link.unsupported': 'Kelvaro does not open this kind of link: {alvo}',
    'link.needsDesktop':
      'Opening a neighbouring file only works in the desktop app, where there is disk access.',
    'link.failed': 'Could not open: {erro}',

    'window.failed': 'Could not open the window: {erro}',
    'window.tabNoPath': 'This tab did not come from a file on disk, so there is nothing to move.',

    'state.notViewable': 'A format Kelvaro does not display',
    'state.notViewable.body':
      '{nome} is neither text nor code. A text viewer would only show noise — the app that knows this format is the system default one.',
    'state.notViewable.bodyKnown':
      '{nome} is {formato}. Kelvaro only displays text and code — the app that knows this format is the system default one.',
    'state.openSystem': 'Open in the system app',

    'err.title': 'Could not open',
    'err.tooBig': 'File too large ({mb} MB). Limit: 25 MB.',
    'err.dragBridge':
      'The native event bridge is unavailable: drag and drop will be limited to the open button.',
    'err.dragSetup': 'Failed to set up native drag and drop: {erro}',
    'err.openWith': 'Failed to open the file sent by the system: {erro}',
    'window.pageRestarted':
      'This window’s page stopped and was loaded again. Unsaved changes come back from their last draft, if there is one.',
    'err.openMissing': 'Couldn’t open “{nome}”: file not found.',
    'err.openBadName': 'The name “{nome}” is not valid UTF-8: Kelvaro cannot open it.',
    'err.openMissingMany': 'Couldn’t open {n} files: not found ({nomes}).',
    'err.openBadNameMany':
      'Couldn’t open {n} files: their names are not valid UTF-8 ({nomes}).',
    'err.openMore': '{nomes} and {k} more',
    'err.readEmpty': 'The read returned no content.',

    'tokens.vars': 'Variables defined in this file',
    'tokens.css': 'Tokens defined in this file',
    'tokens.emptyPre': 'No {rotulo} variable declared in this file.',
    'tokens.emptyCss': 'No CSS variable declared in this file.',
    'tokens.found': '{n} variables found (the first definition of each).',
    'tokens.localOne': '{n} is declared inside a mixin, function or selector block.',
    'tokens.localMany': '{n} are declared inside a mixin, function or selector block.',
    'tokens.scope': 'local to a block',
    'tokens.noCompile':
      '{rotulo} must be compiled into CSS, and compiling depends on the project\'s @import files — which a one-file-at-a-time viewer does not have. That is why there is no rendered sample here: what can be read without compiling are the declared variables.',

    'css.sampleTitle': 'Sample page with the CSS applied',
    'css.sampleNote':
      'Generic elements under the file CSS. Stylesheets that only target their own classes change little here — the token section above is the useful reading in those cases.',
    'css.sampleBody':
      '<h1>Level 1 heading</h1><h2>Level 2 heading</h2><h3>Level 3 heading</h3><p>A paragraph with <a href="#sample">a link</a>, <strong>bold</strong>, <em>italic</em> and <code>inline code</code>.</p><section class="kls-sec"><button type="button">Button</button> <button type="button" class="btn">.btn button</button> <button type="button" class="btn btn-primary">.btn-primary button</button> <input type="text" placeholder="Text field"> <select><option>Option 1</option><option>Option 2</option></select></section><section class="kls-sec"><ul><li>List item</li><li>Another item</li></ul><ol><li>First step</li><li>Second step</li></ol><blockquote>A block quote.</blockquote></section><section class="kls-sec"><table><thead><tr><th>Column</th><th>Value</th></tr></thead><tbody><tr><td>Row 1</td><td>10</td></tr><tr><td>Row 2</td><td>20</td></tr></tbody></table></section><section class="kls-sec"><pre><code>const greeting = \'hello\';</code></pre><div class="card"><h3>Card</h3><p>A block of class card.</p></div></section>',
  };
}

// Each catalog is built when first read: an English page never builds the
// Portuguese one, and building both at load cost ~10 ms of every start.
const catalogos = {};
export const I18N = {
  get pt() {
    return (catalogos.pt ??= catalogoPt());
  },
  get en() {
    return (catalogos.en ??= catalogoEn());
  },
};

function idiomaDaPagina() {
  if (typeof navigator === 'undefined') return 'en';
  return String(navigator.language || navigator.userLanguage || 'en');
}

export const I18N_LOCALE = idiomaDaPagina().toLowerCase().startsWith('pt') ? 'pt' : 'en';
export const I18N_NUM = I18N_LOCALE === 'pt' ? 'pt-BR' : 'en-US';

function plataforma() {
  if (typeof navigator === 'undefined') return { plat: '', ua: '' };
  return { plat: String(navigator.platform || ''), ua: String(navigator.userAgent || '') };
}

// On Linux both flags are false; the modules that care (manual markers,
// context menus, login tooltips) read "neither" as Linux.
const { plat, ua } = plataforma();
export const PLATAFORMA_MAC = /Mac|iPhone|iPad|iPod/.test(plat || ua);
export const PLATAFORMA_WINDOWS = /^Win/.test(plat) || ua.includes('Windows');

const NOMES_DOS_MODIFICADORES = { '⌘': 'Ctrl', '⌃': 'Ctrl', '⌥': 'Alt', '⇧': 'Shift' };

// A run of symbols takes the key that follows it (⌘⇧L → Ctrl+Shift+L) unless
// that is white space or closing punctuation, so "(⇧ para a anterior)" keeps
// its sentence intact. Shortcuts the user recorded keep the symbols too, so
// they stay valid on every platform.
export function teclasDaPlataforma(s) {
  const texto = String(s);
  if (PLATAFORMA_MAC || !/[⌘⌃⌥⇧]/u.test(texto)) return texto;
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
// again, so a file called "{k}.md" stays "{k}.md" whatever else is passed,
// and a ⌘ inside a file name is not turned into "Ctrl". A missing key shows
// its own name: an empty text would hide the fault.
export function tr(chave, params) {
  const modelo = textoDaChave(chave);
  if (modelo === null) return String(chave);
  const texto = teclasDaPlataforma(modelo);
  if (!params) return texto;
  return texto.replace(/\{([A-Za-z]+)\}/g, (inteiro, nome) =>
    Object.hasOwn(params, nome) && params[nome] !== undefined && params[nome] !== null
      ? String(params[nome])
      : inteiro,
  );
}

// One formatter for the page's life: a locale conversion per call builds a
// new formatter each time, and nf runs once per foldable line. Made on first
// use: building it costs ~10 ms that an empty window's start need not pay.
let formatador = null;

export function nf(n) {
  if (!formatador) formatador = new Intl.NumberFormat(I18N_NUM);
  return formatador.format(n);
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
