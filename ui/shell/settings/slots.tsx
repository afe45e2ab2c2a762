// Sections of the settings dialog that arrive with later features: the account and shared-AI
// section, and the Core memory panel. They render nothing until then.

export function AccountSection() {
  return null;
}

export function MemoryPanel() {
  return null;
}
