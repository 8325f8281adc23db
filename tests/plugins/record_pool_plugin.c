/* Data of a plug-in and nothing else: a zeroed block in which the
   registration mutation campaign lays out its records, so that the records
   live in a plug-in module's own data as a real plug-in's static records do.
   The campaign loads it by path and registers for it in process. */
__declspec(dllexport) unsigned char recordPool[16 << 20];
__declspec(dllexport) unsigned int recordPoolSize = sizeof recordPool;
