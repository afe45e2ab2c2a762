// The Kavilo mark: a rounded square with a small constellation of linked thoughts. Colours come
// from the logo tokens, which fall back to the brand colour and white; they are set as styles
// because SVG presentation attributes do not read custom properties.

import { useId } from 'react';
import { tokenVar } from './tokens';

export function AppLogo({ size, className }: { size: number; className?: string }) {
  const clip = useId();
  const ink = tokenVar('logo-ink');
  return (
    <svg
      className={className ? `app-logo ${className}` : 'app-logo'}
      width={size}
      height={size}
      viewBox="0 0 128 128"
      aria-hidden="true"
      focusable="false"
    >
      <defs>
        <clipPath id={clip}>
          <rect width="128" height="128" rx="28" />
        </clipPath>
      </defs>
      <g clipPath={`url(#${clip})`}>
        <rect width="128" height="128" rx="28" style={{ fill: tokenVar('logo-bg') }} />
        <g style={{ fill: 'none', stroke: ink }} strokeWidth="4.8" strokeLinecap="round">
          <line x1="35" y1="56" x2="59" y2="39" />
          <line x1="39" y1="65" x2="88" y2="65" />
          <line x1="90" y1="73" x2="72" y2="87" />
          <circle cx="29" cy="65" r="9.5" />
          <circle cx="69" cy="35" r="10" />
          <circle cx="100" cy="65" r="9.5" />
          <circle cx="67" cy="94" r="9.5" />
        </g>
      </g>
    </svg>
  );
}
