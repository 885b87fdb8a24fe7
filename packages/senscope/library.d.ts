/**
 * The folder that holds `lib/Telvano64.so` (Linux x64) or `lib/Telvano64.dll`
 * (Windows x64), the monitoring library this package ships. `null` where
 * none ships or the install lacks it.
 */
export declare const libraryDir: string | null;
/**
 * The library file itself, to name to init:
 * `init(0x80040, { library: libraryPath })`. `null` as for `libraryDir`.
 */
export declare const libraryPath: string | null;
/** Why there is no library (`libraryDir` is `null`), or `null` when there is one. */
export declare const missingReason: string | null;
