/**
 * The status document that `status()` resolves with, once parsed with
 * `JSON.parse`: `null` when there is no device, else each device name mapped
 * to `null` (a device without readings) or to its readings by name. A reading
 * is a number, or "Yes" / "No" for a yes/no reading.
 */
export type StatusDocument = null | {
  [device: string]: null | { [reading: string]: number | 'Yes' | 'No' };
};

/**
 * Hardware sensor monitoring through a run-time loaded monitoring library
 * ("lib/Telvano64.dll" on Windows, "lib/Telvano64.so" elsewhere, found from
 * the current directory by the system loader).
 *
 * Every library call but closing runs on the host's worker pool; the
 * requests return promises.
 */
export declare class senscope {
  constructor();

  /**
   * Loads the library, binds its entry points, closes it and opens it again
   * with `flags` (converted with ToUint32). Resolves with whether this
   * instance is initialised when the request completes; never rejects.
   * Throws a TypeError at once when `flags` is not a number.
   */
  init(flags: number): Promise<boolean>;

  /** Whether the last init of this instance opened the library, with no deInit since. */
  isInited(): boolean;

  /**
   * A snapshot of every device and reading, as compact JSON text: device
   * names mapped to objects of readings (numbers, or "Yes"/"No"), or to null
   * for a device without readings; the text "null" when there is no device.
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

  /** Adds a filter text. Throws an Error "Expected an String" for a non-string. */
  setStatusFilter(filter: string): undefined;

  /** Stores a timeout (ToUint32). Throws an Error "Expected an Number" for a non-number. */
  setMaxSensorTimeout(value: number): undefined;

  /** Stores any value as the log handler. */
  setLogHandler(handler?: unknown): undefined;
}
