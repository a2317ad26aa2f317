// Stands in for a program of the desktop build, which needs Qt and so cannot be built for
// Windows or macOS here: it carries the same resources and install rules, so the packaging
// checks can read them back from the built and installed files.
int main() {
    return 0;
}
