namespace lorenta { int appVersionTag() { return 1; } }
