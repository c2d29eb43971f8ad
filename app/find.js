// stand-in until find lands.

export function openFind() {}
export function closeFind() {}
export function setSearchIndex() {}
