// A value of the status document (as `Reading` of the package's main types).
type Reading = number | 'Yes' | 'No' | null;

/**
 * The unit of a reading, told by the last quantity word of its label, as
 * the senscope command shows it: "°C" (Temperature), "V" (Voltage), "A"
 * (Current), "W" (Power), "RPM" (Fan, also "Fan <label>"), "MHz" (Clock),
 * "%" (Load, Busy, Level), "MB/s" of 10^6 bytes (Rate), "GiB" of 2^30 bytes
 * (Memory, Swap), "Wh" (Energy), "Ah" (Charge); "" for a label with no such
 * word, or for a "Yes"/"No" value when one is given. Throws a TypeError for
 * a label that is not a string.
 */
export function unitOf(label: string, value?: Reading): string;

/**
 * The quantity word a label ends with ("Temperature" for "SYSTIN
 * Temperature 2"), "Flag" for a "Yes"/"No" value when one is given, or null
 * when the label names no quantity.
 */
export function quantityOf(label: string, value?: Reading): string | null;

/** Each quantity word and the unit of the readings whose label ends with it. */
export declare const QUANTITY_UNITS: Readonly<Record<string, string>>;

/** One form of label that this package's Linux and Windows libraries give. */
export interface LabelPattern {
  /** Matches the whole label (the document's key). */
  pattern: RegExp;
  /** The quantity word the label ends with. */
  quantity: string;
  /** Its unit, as `QUANTITY_UNITS` gives it. */
  unit: string;
  /** What readings of this form are, in words. */
  describes: string;
}

/**
 * The labels of this package's own libraries (`Core N Load`, hwmon labels,
 * ...); the first pattern that matches a label tells its quantity.
 */
export declare const LABEL_PATTERNS: readonly LabelPattern[];
