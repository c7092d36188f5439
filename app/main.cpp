// Entry point of the vantor executable.
int main() { return 0; }
