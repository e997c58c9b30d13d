namespace lorenta { int platformVersionTag() { return 1; } }
