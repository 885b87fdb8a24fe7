/**
 * One reading of the status document: a number, "Yes" / "No" for a yes/no
 * reading, or `null` where the library gave NaN or an infinity (JSON has no
 * text for them).
 */
export type Reading = number | 'Yes' | 'No' | null;

/**
 * The status document that `status()` resolves with, once parsed with
 * `JSON.parse`: `null` when there is no device, else each device name mapped
 * to `null` (a device without readings) or to its readings by name.
 */
export type StatusDocument = null | {
  [device: string]: null | { [reading: string]: Reading };
};

/** The options of `init`. */
export interface InitOptions {
  /**
   * The monitoring library's file, such as `libraryPath` of
   * `senscope/library` or of `senscope/testing`; relative paths are taken against the current
   * directory when init is called.
   */
  library?: string;
}

/**
 * Hardware sensor monitoring through a run-time loaded monitoring library:
 * the file named to `init` (`libraryPath` of `senscope/library` for the one
 * this package ships), or else "lib/Telvano64.dll" on Windows,
 * "lib/Telvano64.so" elsewhere, found by the system loader.
 *
 * Every library call but closing runs on the host's worker pool; the
 * requests return promises.
 */
export declare class senscope {
  constructor();

  /**
   * Loads the library, binds its entry points, closes it and opens it again
   * with `flags` (converted with ToUint32), which are passed to the library's
   * open call as they are: the library decides what they mean (0x80040, bits
   * 6 and 19, is the usual value; the Linux and Windows libraries shipped
   * with this package ignore them). Resolves with whether this open
   * succeeded and no deInit of the instance came after the call; never
   * rejects. When `flags` is not a number, or `options.library` is given but
   * is not a non-empty path, it throws a TypeError at once, on the call
   * itself: no promise is returned.
   *
   * Without `options.library` the library is found at the relative path
   * lib/Telvano64.so (lib/Telvano64.dll on Windows) by the system loader's
   * search rules. With it, exactly that file is loaded (a relative path is
   * taken against the current directory at the call); when the process has
   * already loaded the library from another file, the init resolves false.
   */
  init(flags: number, options?: InitOptions): Promise<boolean>;

  /** Whether the last init of this instance opened the library, with no deInit since. */
  isInited(): boolean;

  /**
   * A snapshot of every device and reading, as compact JSON text: device
   * names mapped to objects of readings (numbers, "Yes"/"No", or null for
   * NaN and infinities), or to null for a device without readings; the text
   * "null" when there is no device. Parse it as a `StatusDocument`.
   *
   * Waits, without holding a pool thread, until an init of this instance
   * succeeds; it stays pending for as long as none does.
   */
  status(): Promise<string>;

  /** Always true. */
  spec(): true;

  /** The library's details text ("" when it has none). Waits as status() does. */
  details(): Promise<string>;

  /**
   * Closes the library if this instance is initialised, once the calls
   * already inside it have left, and marks the instance not initialised.
   * Requests made afterwards wait for the next successful init. Returns true.
   */
  deInit(): true;

  /**
   * Kept for compatibility; changes nothing. The text is kept with the
   * instance and nothing reads it: status() always reports every device.
   * Throws an Error "Expected an String" for a non-string.
   */
  setStatusFilter(filter: string): undefined;

  /**
   * Kept for compatibility; changes nothing. The value (ToUint32) is kept
   * with the instance and nothing reads it: no request has a timeout.
   * Throws an Error "Expected an Number" for a non-number.
   */
  setMaxSensorTimeout(value: number): undefined;

  /**
   * Kept for compatibility; changes nothing. The value is kept with the
   * instance and never called: the addon writes no log. Never throws.
   */
  setLogHandler(handler?: unknown): undefined;
}
