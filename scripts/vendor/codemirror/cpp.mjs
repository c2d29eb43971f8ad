export { cpp } from "@codemirror/lang-cpp";
