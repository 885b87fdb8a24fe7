/** What the library file the addon loads tells about a failed `init()`. */
export interface InitFailure {
  /** The absolute path of the library file looked at. */
  library: string;
  /**
   * The cause, in words: "not found", "missing entries: …", "open failed: not
   * a shared object (…)", "open failed: built for another architecture (…)",
   * or, for a file that looks whole, that the system loader or the library's
   * own open refused it.
   */
  cause: string;
  /** One line naming the library and the cause, as the senscope command prints it. */
  message: string;
}

/**
 * Explains why `init()` resolved false. Without an argument it looks at the
 * file the addon's relative path `lib/Telvano64.dll` (`lib/Telvano64.so` on
 * Linux) stands for now: on Windows in the executable's folder, then in the
 * current directory; elsewhere in the current directory. Call it from the
 * directory the app called `init()` in. Reads the file; never loads it.
 */
export function explainInitFailure(library?: string): InitFailure;

/** The files `lib/<library>` stands for, in the order the system tries them. */
export function libraryCandidates(): string[];
