/** The folder whose `lib/` holds the scripted stand-in library for this platform. */
export declare const standInDir: string;
/** The stand-in library file itself, to name to `init(flags, { library: libraryPath })`. */
export declare const libraryPath: string;
/** The environment variable that names a scenario file, read when the stand-in is loaded. */
export declare const scenarioVariable: 'SENSCOPE_SCRIPTED_SCENARIO';
