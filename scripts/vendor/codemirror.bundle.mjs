// Entry of the editor bundle. Everything the edit mode composes its editor
// from is re-exported here; the language packages stay out of this module and
// are fetched on first use, so opening the editor does not pay for all twelve.
export * from "@codemirror/state";
export * from "@codemirror/view";
export * from "@codemirror/commands";
export * from "@codemirror/language";
export * from "@codemirror/autocomplete";
export * from "@lezer/highlight";

// The import() specifiers are literal so that the bundler can rewrite them
// to the hashed file names it gives the language modules.
export const languages = {
  javascript: (opcoes) => import("./codemirror/javascript.mjs").then((m) => m.javascript(opcoes)),
  json: (opcoes) => import("./codemirror/json.mjs").then((m) => m.json(opcoes)),
  html: (opcoes) => import("./codemirror/html.mjs").then((m) => m.html(opcoes)),
  css: (opcoes) => import("./codemirror/css.mjs").then((m) => m.css(opcoes)),
  markdown: (opcoes) => import("./codemirror/markdown.mjs").then((m) => m.markdown(opcoes)),
  python: (opcoes) => import("./codemirror/python.mjs").then((m) => m.python(opcoes)),
  rust: (opcoes) => import("./codemirror/rust.mjs").then((m) => m.rust(opcoes)),
  xml: (opcoes) => import("./codemirror/xml.mjs").then((m) => m.xml(opcoes)),
  yaml: (opcoes) => import("./codemirror/yaml.mjs").then((m) => m.yaml(opcoes)),
  sql: (opcoes) => import("./codemirror/sql.mjs").then((m) => m.sql(opcoes)),
  java: (opcoes) => import("./codemirror/java.mjs").then((m) => m.java(opcoes)),
  cpp: (opcoes) => import("./codemirror/cpp.mjs").then((m) => m.cpp(opcoes)),
};
