/** What the library file the addon loads tells about a failed `init()`. */
export interface InitFailure {
  /** The absolute path of the library file looked at. */
  library: string;
  /**
   * The cause, in words: "not found", "missing entries: …", "open failed: not
   * a shared object (…)", "open failed: built for another architecture (…)",
   * or, for a file that looks whole: "not loaded: …" (the system loader
   * refused it, or no init tried it), "loaded, but not open: …" (a deInit
   * came after the init, or the library's OpenMonitor failed), or "the
   * process has already loaded the monitoring library from …" (the process
   * keeps its one library).
   */
  cause: string;
  /**
   * What to do: for a file not found, where it was looked for and how to
   * name the file to `init(flags, { library })`.
   */
  remedy: string;
  /** One line naming the library, the cause and the remedy. */
  message: string;
}

/**
 * Explains why `init()` resolved false. Give it the file named to
 * `init(flags, { library })`. Without an argument it looks at the file the
 * addon's relative path `lib/Telvano64.dll` (`lib/Telvano64.so` on Linux)
 * stands for now: on Windows in the executable's folder, then in the current
 * directory; elsewhere in the current directory. Reads the file and the
 * list of libraries the process has loaded; never loads anything.
 */
export function explainInitFailure(library?: string): InitFailure;

/** The files `lib/<library>` stands for, in the order the system tries them. */
export function libraryCandidates(): string[];
