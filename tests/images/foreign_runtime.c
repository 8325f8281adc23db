/* A runtime that is not ours, as far as imagetool can tell: a Windows program
 * with a "PICKLE" resource, an icon and version information. Images appended
 * to it stand for applications whose owners want to move them onto this
 * runtime; it runs none of them itself. */
int main(void) { return 3; }
