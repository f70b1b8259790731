// The snippets are compiled and linked, never run: a program needs a main.
int main() { return 0; }
