export { xml } from "@codemirror/lang-xml";
