export { sql } from "@codemirror/lang-sql";
