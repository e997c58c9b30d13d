namespace lorenta { int serverVersionTag() { return 1; } }
