// Placeholder until the find panel exists.

export function openFind() {}
export function closeFind() {}
export function setSearchIndex() {}
