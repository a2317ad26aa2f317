// Stands in for a program of the desktop build, which needs Qt and so cannot be
// cross-compiled here: it carries the same Windows resources and install rules, so the
// packaging tests can read them back and package it.
int main() { return 0; }
