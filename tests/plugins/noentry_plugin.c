/* A DLL that is not a plug-in: it has no MORXPluginMain. */
__declspec(dllexport) int notAPlugin(void) { return 0; }
