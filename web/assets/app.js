// Arvale in the browser: one generic view of any calculator window.
//
// The server keeps nothing: this page holds the window's history (the user's actions since it
// opened) and sends it with each new action; the answer is the window's whole state, the message
// boxes the action raised and what it asked for (a download, help, another window). Every text
// from the server is put in as text, never as markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const NAME = /^[A-Za-z0-9_]{1,64}$/;

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    if (attrs) for (const k of Object.keys(attrs)) if (attrs[k] !== undefined && attrs[k] !== null) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // "&Calculate": the text without the marker, the marked letter underlined; "&&" is "&".
  function plain(caption) { return (caption || '').replace(/&(.)/g, '$1').replace(/&$/, ''); }
  function mnemonic(caption) {
    const m = /&([^&])/.exec((caption || '').replace(/&&/g, '\u0000'));
    return m ? m[1].toLowerCase() : '';
  }
  function putCaption(node, caption) {
    node.textContent = '';
    const text = caption || '';
    let out = '';
    let marked = false;
    for (let i = 0; i < text.length; i++) {
      const ch = text[i];
      if (ch !== '&') { out += ch; continue; }
      const next = text[i + 1];
      if (next === '&') { out += '&'; i++; continue; }
      if (next !== undefined && !marked) {
        node.append(out);
        out = '';
        node.append(el('u', null, next));
        marked = true;
        i++;
      }
    }
    node.append(out);
  }

  // ---- talking to the server ----

  let token = sessionStorage.getItem('arvale-token') || '';
  let pending = 1;  // the page itself, until its first answer is shown
  function busy(delta) {
    pending += delta;
    document.body.dataset.busy = String(pending);
  }

  function askToken() {
    return new Promise((resolve) => {
      const box = $('tokenbox');
      const done = () => {
        token = $('tokeninput').value.trim();
        sessionStorage.setItem('arvale-token', token);
        box.close();
        resolve();
      };
      $('tokenok').onclick = done;
      $('tokeninput').onkeydown = (e) => { if (e.key === 'Enter') { e.preventDefault(); done(); } };
      box.showModal();
    });
  }

  async function api(path, body) {
    const headers = {};
    if (token) headers.Authorization = 'Bearer ' + token;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    let res;
    try {
      res = await fetch(path, {
        method: body === undefined ? 'GET' : 'POST', headers, credentials: 'omit', cache: 'no-store',
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (e) {
      return { error: 'The server does not answer.' };
    }
    if (res.status === 401) {
      await askToken();
      return api(path, body);
    }
    let data;
    try { data = await res.json(); } catch (e) { data = {}; }
    if (!res.ok && !data.error) data.error = 'The server answered ' + res.status + '.';
    return data;
  }

  // ---- message boxes ----

  const KIND_TITLE = { error: 'Error', warning: 'Warning', information: 'Information' };
  function messageBox(kind, text) {
    return new Promise((resolve) => {
      const box = $('msgbox');
      box.className = kind;
      $('msgtitle').textContent = KIND_TITLE[kind] || 'Message';
      $('msgtext').textContent = text;
      const ok = $('msgok');
      const done = () => { ok.onclick = null; box.oncancel = null; box.close(); resolve(); };
      ok.onclick = done;
      box.oncancel = (e) => { e.preventDefault(); done(); };  // Escape answers OK, as the desktop's box does
      box.showModal();
      ok.focus();
    });
  }

  // ---- the start page ----

  async function startPage() {
    document.title = 'Arvale';
    const main = $('main');
    const data = await api('/api/windows');
    busy(-1);
    if (data.error) { await messageBox('error', data.error); return; }
    const list = el('div', { class: 'menu-list' });
    list.append(el('h1', { class: 'heading' }, 'Calculators'));
    const subjects = new Map();
    for (const m of data.menu) {
      const subject = m.path[0];
      if (!subjects.has(subject)) subjects.set(subject, []);
      subjects.get(subject).push(m);
    }
    for (const [subject, items] of subjects) {
      const section = el('section');
      section.append(el('h2', null, subject));
      const ul = el('ul');
      for (const m of items) {
        if (!NAME.test(m.w)) continue;
        const li = el('li');
        const rest = m.path.slice(1);
        const a = el('a', { href: '/w/' + m.w }, rest.length ? rest.join(' \u203a ') : m.caption);
        li.append(a);
        if (rest.length) li.append(el('span', { class: 'sub' }, ' \u2014 ' + m.caption));
        ul.append(li);
      }
      section.append(ul);
      list.append(section);
    }
    main.append(list);
  }

  // ---- a window ----

  const win = {
    cls: '', log: [], state: null, views: new Map(), dirty: new Map(), built: false,
    chain: Promise.resolve(), applyingFocus: false, lastSel: new Map(),
  };

  function viewOf(name) { return win.views.get(name); }

  // The typing not yet sent goes first: the window sees the field's text before anything else.
  function withTyping(acts) {
    const typed = [];
    for (const [n, t] of win.dirty) {
      const v = viewOf(n);
      if (v && v.c.k === 'date') { if (/^\d{4}-\d\d-\d\d$/.test(t)) typed.push({ a: 'date', n, d: t }); }
      else typed.push({ a: 'type', n, t });
    }
    win.dirty.clear();
    return typed.concat(acts);
  }

  function send(acts) {
    const all = withTyping(acts);
    busy(1);
    win.chain = win.chain.then(() => exchange(all)).catch((e) => messageBox('error', String(e))).finally(() => busy(-1));
    return win.chain;
  }

  async function exchange(acts) {
    const answer = await api('/api/window', { w: win.cls, log: win.log, act: acts });
    if (answer.pick) {
      const file = await pickFile(answer.pick);
      if (!file) {
        // Cancelled: what came before the Open still happened.
        const before = acts.slice(0, answer.pick.at);
        if (before.length) await exchange(before);
        return;
      }
      const again = acts.slice(0, answer.pick.at + 1).map((a) => Object.assign({}, a));
      again[answer.pick.at].file = file;
      await exchange(again);
      return;
    }
    if (answer.error) {
      await messageBox('error', answer.error);
      if (win.state) render(win.state, true);
      return;
    }
    win.log = win.log.concat(acts);
    render(answer.state, false);
    for (const d of answer.downloads || []) download(d);
    for (const ctx of answer.help || []) showHelp(ctx);
    notices(answer.urls || [], answer.windows || []);
    if (typeof answer.clipboard === 'string' && navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(answer.clipboard).catch(() => {});
    for (const m of answer.messages || []) await messageBox(m.kind, m.text);
    if (answer.closed) { location.href = '/'; return; }
    const last = acts.length ? acts[acts.length - 1].a : '';
    applyFocus(answer.state, last === 'leave' || last === 'enter' || last === 'click' || last === 'menu');
  }

  function pickFile(pick) {
    return new Promise((resolve) => {
      const box = $('pickbox');
      const input = $('pickfile');
      input.value = '';
      $('pickfilter').textContent = (pick.filter || '').split('|')[0] || 'Case file';
      if (pick.ext) input.setAttribute('accept', '.' + pick.ext);
      let settled = false;
      const finish = (v) => { if (settled) return; settled = true; if (box.open) box.close(); resolve(v); };
      input.onchange = () => {
        const f = input.files && input.files[0];
        if (!f) { finish(null); return; }
        if (f.size > 256 * 1024) { finish(null); messageBox('error', 'That file is too large to be a case file.'); return; }
        const reader = new FileReader();
        reader.onload = () => {
          const url = String(reader.result);
          finish({ name: f.name, data: url.slice(url.indexOf(',') + 1) });
        };
        reader.onerror = () => finish(null);
        reader.readAsDataURL(f);
      };
      $('pickcancel').onclick = () => finish(null);
      box.onclose = () => finish(null);
      box.showModal();
      input.focus();
    });
  }

  function download(d) {
    const bytes = atob(d.data);
    const buf = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) buf[i] = bytes.charCodeAt(i);
    const url = URL.createObjectURL(new Blob([buf], { type: d.type || 'application/octet-stream' }));
    const a = el('a', { href: url, download: d.name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function showHelp(context) {
    const n = Number(context);
    if (!Number.isInteger(n) || n < 0) return;
    $('helpframe').src = n > 0 ? '/help/' + n + '.html' : '/help/index.html';
    $('helppane').hidden = false;
  }

  function notices(urls, windows) {
    const box = $('notice');
    box.textContent = '';
    for (const u of urls) {
      if (!/^(https?:\/\/|mailto:|\/site\/)/.test(u)) continue;
      box.append(el('a', { href: u, target: '_blank', rel: 'noopener noreferrer' }, 'Open ' + u));
    }
    for (const w of windows) {
      if (!NAME.test(w)) continue;
      box.append(el('a', { href: '/w/' + w, target: '_blank', rel: 'noopener' }, 'Open the ' + w + ' window'));
    }
    box.hidden = box.childElementCount === 0;
  }

  // ---- building the window: one view per control kind ----

  const FIELD_KINDS = new Set(['edit', 'combo', 'list', 'date']);
  const CONTAINERS = new Set(['group', 'panel', 'page']);

  function build(state) {
    const main = $('main');
    main.textContent = '';
    const frame = el('div', { class: 'window', role: 'form', 'aria-label': plain(state.caption) });
    const menubar = el('nav', { class: 'menubar', 'aria-label': 'Window menu' });
    buildMenu(menubar, state.menu);
    frame.append(menubar);
    const toolbar = el('div', { class: 'toolbar', role: 'toolbar', 'aria-label': 'Toolbar' });
    frame.append(toolbar);
    const heading = el('h1', { class: 'heading' }, state.heading || plain(state.caption));
    frame.append(heading);
    const body = el('div', { class: 'rows' });
    frame.append(body);
    if (state.helpPanel) frame.append(el('div', { class: 'helpnote' }, 'Field Help = F1'));
    main.append(frame);

    const containers = new Map();  // name -> rows element
    const lastRow = new Map();     // container rows -> its last row
    const slots = new Map();       // control name -> the row holding it (for "over")
    const pagesOf = new Map();     // pages name -> {tabs, body, pages: []}
    const lastView = new Map();    // row -> the view placed last in it

    for (const c of state.controls) {
      const v = makeView(c);
      win.views.set(c.n, v);
      if (c.tb) { toolbar.append(v.root); continue; }
      if (c.k === 'page') {
        const pg = pagesOf.get(c.p);
        if (pg) {
          pg.pages.push(c.n);
          pg.tabs.append(v.tab);
          pg.body.append(v.root);
          v.index = pg.pages.length - 1;
          v.pagesName = c.p;
          containers.set(c.n, v.rows);
          continue;
        }
      }
      let rows = containers.get(c.p) || body;
      let row;
      if (c.over && slots.has(c.over)) {
        row = slots.get(c.over);
      } else if (c.row && lastRow.get(rows)) {
        row = lastRow.get(rows);
      } else {
        row = el('div', { class: 'row' });
        rows.append(row);
        lastRow.set(rows, row);
      }
      // A field without a label of its own is named by the radio button or label it sits beside
      // (a loan's unknowns).
      const before = lastView.get(row);
      if (FIELD_KINDS.has(c.k) && !c.c && before && (before.c.k === 'radio' || before.c.k === 'label') && before.c.c)
        v.input.setAttribute('aria-label', plain(before.c.c));
      lastView.set(row, v);
      row.append(v.root);
      slots.set(c.n, row);
      if (v.rows) containers.set(c.n, v.rows);
      if (c.k === 'pages') pagesOf.set(c.n, { tabs: v.tabs, body: v.body, pages: [] });
    }
    win.built = true;
  }

  function buildMenu(bar, items) {
    for (const top of items || []) {
      if (!top.vis) continue;
      if (!top.items || !top.items.length) {
        const b = el('button', { type: 'button', name: top.n, 'data-menu': top.n });
        putCaption(b, top.c);
        b.disabled = !top.en;
        b.addEventListener('click', () => send([{ a: 'menu', n: top.n }]));
        bar.append(b);
        continue;
      }
      const d = el('details');
      const s = el('summary');
      putCaption(s, top.c);
      d.append(s);
      const list = el('div', { class: 'items', role: 'menu' });
      for (const it of top.items) {
        if (!it.vis) continue;
        if (it.c === '-') { list.append(el('hr')); continue; }
        const b = el('button', { type: 'button', role: 'menuitem', name: it.n, 'data-menu': it.n });
        putCaption(b, it.c);
        b.disabled = !it.en;
        b.addEventListener('click', () => { d.open = false; send([{ a: 'menu', n: it.n }]); });
        list.append(b);
      }
      d.append(list);
      bar.append(d);
    }
  }

  function common(input, c) {
    input.id = 'c-' + c.n;
    input.setAttribute('name', c.n);
    input.dataset.control = c.n;
    if (c.h) input.title = c.h;
  }

  function makeView(c) {
    const v = { c, kind: c.k };
    switch (c.k) {
      case 'edit': case 'combo': case 'date': {
        const input = el('input', { type: c.k === 'date' ? 'date' : 'text', autocomplete: 'off', spellcheck: 'false' });
        common(input, c);
        if (c.res) input.classList.add('result');
        if (c.ml && c.ml <= 6) input.classList.add('short');
        if (c.k === 'combo') {
          const dl = el('datalist', { id: 'dl-' + c.n });
          for (const item of c.items || []) dl.append(el('option', { value: item }));
          input.setAttribute('list', dl.id);
          v.extra = dl;
        }
        v.input = input;
        fieldRoot(v, c, input);
        wireField(v);
        break;
      }
      case 'list': {
        const sel = el('select');
        common(sel, c);
        for (const item of c.items || []) sel.append(el('option', null, item));
        v.input = sel;
        fieldRoot(v, c, sel);
        sel.addEventListener('change', () => send([{ a: 'select', n: c.n, i: sel.selectedIndex }]));
        wireFocus(v);
        break;
      }
      case 'radio': case 'check': {
        const input = el('input', { type: c.k === 'radio' ? 'radio' : 'checkbox' });
        common(input, c);
        const label = el('label', { class: 'choice', for: input.id });
        label.append(input);
        const span = el('span');
        putCaption(span, c.c);
        label.append(span);
        const key = mnemonic(c.c);
        if (key) input.setAttribute('accesskey', key);
        v.input = input;
        v.root = label;
        v.captionNode = span;
        input.addEventListener('click', (e) => { e.preventDefault(); send([{ a: 'click', n: c.n }]); });
        wireKeys(v);
        break;
      }
      case 'button': {
        const b = el('button', { type: 'button' });
        common(b, c);
        if (c.tb) { b.textContent = c.h || plain(c.c) || c.n; b.setAttribute('aria-label', c.h || plain(c.c) || c.n); }
        else putCaption(b, c.c);
        const key = mnemonic(c.c);
        if (key) b.setAttribute('accesskey', key);
        b.addEventListener('click', () => send([{ a: 'click', n: c.n }]));
        v.input = b;
        v.root = b;
        wireKeys(v);
        break;
      }
      case 'label': {
        const s = el('span', { class: 'label' });
        common(s, c);
        putCaption(s, c.c);
        s.addEventListener('click', () => send([{ a: 'click', n: c.n }]));
        v.root = s;
        break;
      }
      case 'group': case 'panel': {
        const box = el(c.k === 'group' ? 'fieldset' : 'div', { class: c.k });
        common(box, c);
        if (c.k === 'group') {
          v.legend = el('legend');
          putCaption(v.legend, c.c);
          box.append(v.legend);
        } else {
          box.setAttribute('role', 'group');
        }
        v.rows = el('div', { class: 'rows' });
        box.append(v.rows);
        v.root = box;
        break;
      }
      case 'pages': {
        const box = el('div', { class: 'pages' });
        common(box, c);
        v.tabs = el('div', { class: 'tablist', role: 'tablist' });
        v.body = el('div');
        box.append(v.tabs, v.body);
        v.root = box;
        break;
      }
      case 'page': {
        const tab = el('button', { type: 'button', role: 'tab', 'aria-label': plain(c.c) });
        common(tab, c);
        putCaption(tab, c.c);
        tab.addEventListener('click', () => {
          const pv = viewOf(v.pagesName);
          if (pv) send([{ a: 'page', n: v.pagesName, i: v.index }]);
        });
        v.tab = tab;
        const panel = el('div', { class: 'tabpanel', role: 'tabpanel', 'aria-label': plain(c.c) });
        v.rows = el('div', { class: 'rows' });
        panel.append(v.rows);
        v.root = panel;
        break;
      }
      case 'grid': {
        const box = el('div', { class: 'grid', role: 'region', 'aria-label': plain(c.c) || c.n, tabindex: '-1' });
        common(box, c);
        v.root = box;
        v.rev = -1;
        break;
      }
      case 'chart': {
        const fig = el('figure', { class: 'chart' });
        common(fig, c);
        v.root = fig;
        v.rev = -1;
        break;
      }
      default:
        v.root = el('span');
    }
    if (c.k === 'edit' || c.k === 'combo' || c.k === 'date' || c.k === 'list') {
      // The field's accessible name is its caption (the label beside it); a field without one is
      // named by its tooltip.
      if (!c.c) v.input.setAttribute('aria-label', c.h || c.n);
    }
    return v;
  }

  function fieldRoot(v, c, input) {
    const wrap = el('span', { class: 'field' });
    if (c.c) {
      const label = el('label', { class: 'cap', for: 'c-' + c.n });
      putCaption(label, c.c);
      const key = mnemonic(c.c);
      if (key) input.setAttribute('accesskey', key);
      wrap.append(label);
      v.captionNode = label;
    }
    wrap.append(input);
    if (v.extra) wrap.append(v.extra);
    v.root = wrap;
  }

  function wireFocus(v) {
    v.input.addEventListener('focus', () => {
      if (win.applyingFocus || !win.state || win.state.focus === v.c.n) return;
      send([{ a: 'focus', n: v.c.n }]);
    });
    wireKeys(v);
  }

  function wireField(v) {
    const c = v.c;
    const input = v.input;
    if (c.k === 'date') {
      // A date reaches the window once complete, when the field is left (Tab, Enter, a click
      // elsewhere), as typed text does; a day picked from the calendar arrives at once.
      input.addEventListener('input', () => { win.dirty.set(c.n, input.value); });
      input.addEventListener('change', () => {
        if (document.activeElement !== input && win.dirty.has(c.n)) send([]);
      });
    } else {
      input.addEventListener('input', (e) => {
        if (c.k === 'combo' && e.inputType === undefined || e.inputType === 'insertReplacementText') {
          const i = (v.c.items || []).indexOf(input.value);
          if (i >= 0) { win.dirty.delete(c.n); send([{ a: 'select', n: c.n, i }]); return; }
        }
        win.dirty.set(c.n, input.value);
      });
      // A double-click pastes what the browser's clipboard holds where the window says so (age
      // fields); without a clipboard to read, nothing is sent.
      input.addEventListener('dblclick', () => {
        if (!navigator.clipboard || !navigator.clipboard.readText) return;
        navigator.clipboard.readText().then((clip) => { if (clip) send([{ a: 'dbl', n: c.n, clip }]); }, () => {});
      });
    }
    wireFocus(v);
  }

  // Tab, Shift+Tab and Enter go through the window, which decides where the focus goes next.
  function wireKeys(v) {
    v.input.addEventListener('keydown', (e) => {
      if (e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey) {
        e.preventDefault();
        if (e.shiftKey) {
          const prev = previousInTabOrder(v.c.n);
          if (prev) send([{ a: 'focus', n: prev }]);
        } else {
          send([{ a: 'leave', n: v.c.n }]);
        }
      } else if (e.key === 'Enter' && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey) {
        if (v.c.k === 'button') return;  // the button's own click
        e.preventDefault();
        send([{ a: 'enter', n: v.c.n }]);
      }
    });
  }

  function shown(v) { return v.input && v.input.getClientRects().length > 0; }

  function previousInTabOrder(name) {
    const list = win.state.controls.filter((c) => c.foc && c.use && viewOf(c.n) && shown(viewOf(c.n)));
    const i = list.findIndex((c) => c.n === name);
    if (!list.length) return null;
    return list[(i <= 0 ? list.length : i) - 1].n;
  }

  // ---- showing the state ----

  function render(state, restore) {
    if (!win.built) build(state);
    win.state = state;
    document.title = state.title + (state.modified ? ' *' : '') + ' \u2014 Arvale';
    $('wintitle').textContent = state.title + (state.modified ? ' *' : '');
    const byName = new Map(state.controls.map((c) => [c.n, c]));
    const menuItems = (items) => {
      for (const m of items || []) {
        const b = NAME.test(m.n) ? document.querySelector('[data-menu="' + m.n + '"]') : null;
        if (b) { b.disabled = !m.en; b.hidden = !m.vis; }
        menuItems(m.items);
      }
    };
    menuItems(state.menu);
    for (const c of state.controls) {
      const v = viewOf(c.n);
      if (!v) continue;
      v.c = c;
      v.root.hidden = !c.vis;
      if (v.input) {
        v.input.disabled = !c.use;
        if (c.h) v.input.title = c.h;
      }
      if (v.captionNode && v.captionNode.textContent !== plain(c.c)) putCaption(v.captionNode, c.c);
      switch (c.k) {
        case 'edit': case 'combo': {
          if (restore || !win.dirty.has(c.n)) { if (v.input.value !== c.t) v.input.value = c.t; }
          v.input.readOnly = c.ro;
          v.input.style.backgroundColor = c.bg;
          v.input.style.color = c.fg;
          if (c.ml) v.input.maxLength = c.ml; else v.input.removeAttribute('maxlength');
          break;
        }
        case 'list': {
          if (v.input.options.length !== c.items.length || [...v.input.options].some((o, i) => o.textContent !== c.items[i])) {
            v.input.textContent = '';
            for (const item of c.items) v.input.append(el('option', null, item));
          }
          v.input.selectedIndex = c.ix;
          v.input.style.backgroundColor = c.bg;
          break;
        }
        case 'date':
          v.input.min = c.min;
          v.input.max = c.max;
          if ((restore || !win.dirty.has(c.n)) && v.input.value !== c.d) v.input.value = c.d;
          break;
        case 'radio': case 'check': v.input.checked = c.chk; break;
        case 'button': if (!c.tb && v.input.textContent !== plain(c.c)) putCaption(v.input, c.c); break;
        case 'label': if (v.root.textContent !== plain(c.c)) putCaption(v.root, c.c); v.root.style.color = c.fg; break;
        case 'group': if (v.legend.textContent !== plain(c.c)) putCaption(v.legend, c.c); break;
        case 'pages': break;
        case 'page': {
          const pages = byName.get(v.pagesName);
          const current = pages && pages.pi === v.index;
          v.tab.setAttribute('aria-selected', current ? 'true' : 'false');
          v.tab.hidden = !c.vis;
          v.tab.disabled = !c.en;
          v.root.hidden = !current || !c.vis;
          break;
        }
        case 'grid': if (v.rev !== c.rev || restore) drawGrid(v, c); break;
        case 'chart':
          if (v.rev !== c.rev) drawChart(v, c);
          if (!c.chart || !c.chart.cats.length) v.root.hidden = true;  // nothing to draw yet
          break;
        default: break;
      }
    }
  }

  // The focus where the window put it. A field the window moves the focus into (also back into the
  // field being left, after its check) has its text selected, as one reached with Tab.
  function applyFocus(state, navigated) {
    const v = viewOf(state.focus);
    if (!v || !v.input) return;
    const c = v.c;
    const moved = document.activeElement !== v.input;
    const sel = c.sel || 0;
    const selectNow = (moved || navigated || sel > (win.lastSel.get(c.n) || 0)) && v.input.type === 'text';
    win.lastSel.set(c.n, sel);
    if (moved) {
      win.applyingFocus = true;
      v.input.focus();
      win.applyingFocus = false;
    }
    if (selectNow) v.input.select();
  }

  function drawGrid(v, c) {
    v.rev = c.rev;
    v.root.textContent = '';
    const table = el('table');
    const thead = el('thead');
    const tbody = el('tbody');
    const headings = c.cells[0] || [];
    c.cells.forEach((row, r) => {
      const tr = el('tr');
      row.forEach((text, k) => {
        const fixed = r < c.fr || k < c.fc;
        if (r < c.fr) { tr.append(el('th', { scope: 'col' }, text)); return; }
        const td = el('td', fixed ? { class: 'fixed' } : null);
        if (r === c.gr && k === c.gc && !fixed) td.classList.add('current');
        if (!fixed && c.ec) {
          const input = el('input', { type: 'text', name: c.n + '[' + r + '][' + k + ']',
            'aria-label': (headings[k] || 'Column ' + (k + 1)) + ', row ' + r });
          input.value = text;
          input.disabled = !c.use;
          input.addEventListener('change', () => send([{ a: 'cell', n: c.n, c: k, r, t: input.value }]));
          td.append(input);
        } else {
          td.textContent = text;
          if (!fixed) td.addEventListener('click', () => send([{ a: 'selcell', n: c.n, c: k, r }]));
        }
        tr.append(td);
      });
      (r < c.fr ? thead : tbody).append(tr);
    });
    table.append(thead, tbody);
    v.root.append(table);
    v.root.style.maxHeight = (1.6 * (Math.min(c.rs, Math.max(c.cells.length, 1)) + 1.2)) + 'em';
  }

  const SVG = 'http://www.w3.org/2000/svg';
  function svg(tag, attrs, text) {
    const e = document.createElementNS(SVG, tag);
    for (const k of Object.keys(attrs || {})) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The chart drawn from the same data the report prints, on the same value axis.
  function drawChart(v, c) {
    v.rev = c.rev;
    v.root.textContent = '';
    const ch = c.chart;
    if (!ch || !ch.cats.length) return;
    const W = 640, H = 280, L = 90, R = 12, T = 12, B = 46;
    const s = svg('svg', { viewBox: '0 0 ' + W + ' ' + H, width: W, height: H, role: 'img', 'aria-label': ch.title || 'Chart' });
    const y = (val) => T + (H - T - B) * (1 - (val - ch.low) / ((ch.high - ch.low) || 1));
    for (const [val, label] of ch.ticks) {
      s.append(svg('line', { x1: L, x2: W - R, y1: y(val), y2: y(val), stroke: '#d8d8d8' }));
      s.append(svg('text', { x: L - 6, y: y(val) + 4, 'text-anchor': 'end', 'font-size': 11 }, label));
    }
    const n = ch.cats.length;
    const slot = (W - L - R) / n;
    const every = [1, 2, 5, 10, 20, 25, 50, 100, 250, 500, 1000].find((k) => n / k * 40 <= W - L - R) || Math.ceil(n / 10);
    ch.cats.forEach((cat, i) => {
      if (i % every === 0) s.append(svg('text', { x: L + slot * (i + 0.5), y: H - B + 16, 'text-anchor': 'middle', 'font-size': 11 }, cat));
    });
    const bars = ch.series.filter((se) => se.bars);
    const bw = slot * 0.8 / Math.max(bars.length, 1);
    bars.forEach((se, b) => {
      se.values.forEach((val, i) => {
        if (val === null) return;
        const top = Math.min(y(val), y(0));
        s.append(svg('rect', { x: L + slot * i + slot * 0.1 + bw * b, y: top, width: Math.max(bw - 1, 1), height: Math.abs(y(val) - y(0)), fill: se.rgb }));
      });
    });
    for (const se of ch.series.filter((x) => !x.bars)) {
      const pts = se.values.map((val, i) => val === null ? null : (L + slot * (i + 0.5)).toFixed(1) + ',' + y(val).toFixed(1)).filter(Boolean);
      s.append(svg('polyline', { points: pts.join(' '), fill: 'none', stroke: se.rgb, 'stroke-width': 2 }));
    }
    s.append(svg('line', { x1: L, x2: W - R, y1: y(0), y2: y(0), stroke: '#444' }));
    let lx = L;
    for (const se of ch.series) {
      s.append(svg('rect', { x: lx, y: H - 18, width: 12, height: 10, fill: se.rgb }));
      const t = svg('text', { x: lx + 16, y: H - 9, 'font-size': 11 }, se.name);
      s.append(t);
      lx += 24 + 7 * se.name.length;
    }
    v.root.append(s);
    v.root.append(el('figcaption', null, ch.title || ''));
  }

  // ---- keys of the whole page ----

  document.addEventListener('keydown', (e) => {
    if (e.key === 'F1') {
      e.preventDefault();
      if (win.cls) send([{ a: 'f1' }]); else showHelp(0);
    }
  });
  $('helpclose').addEventListener('click', () => { $('helppane').hidden = true; });
  // Leaving a window whose opened case has changed asks first, as closing it on the desktop does.
  window.addEventListener('beforeunload', (e) => {
    if (win.state && win.state.modified) { e.preventDefault(); e.returnValue = ''; }
  });

  async function windowPage(cls) {
    win.cls = cls;
    busy(-1);
    await send([]);
  }

  const m = /^\/w\/([A-Za-z0-9_]{1,64})$/.exec(location.pathname);
  if (m) windowPage(m[1]); else startPage();
})();
